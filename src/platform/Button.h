#pragma once

#include <QPushButton>

// A push button as the windows here expect it: never a default button;
// Enter (without Shift, Ctrl or Alt) and Space press it only while it has the
// focus; Right and Down move the focus to the next control in tab order, Left
// and Up to the previous one, wrapping at the ends. Outside a dialog Qt lets
// Enter do nothing on a focused button, hence the key handling here.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
