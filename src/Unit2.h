#pragma once

#include <QWidget>

// The About window. Created hidden at start-up, shown by the main window's
// About button, hidden again by its OK button.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // Shows the window without blocking the main window: centred on the first
    // show, where it was last left afterwards, and brought to the front.
    void Show();

public Q_SLOTS:
    void Button1Click();
};

extern TForm2 *Form2;
