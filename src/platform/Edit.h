#pragma once

#include <QLineEdit>

// A single-line edit box that selects its whole text whenever it gets the
// focus other than by a mouse click (Tab, arrows from a button, the window
// becoming active, a handler moving the focus to it).
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
