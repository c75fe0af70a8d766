#pragma once

#include "platform/Form.h"
#include "ui_Unit2.h"

// The About window: version line, the publisher's notice and web address, a
// credit line for the converter and the publisher's logo. Created hidden at
// start-up, shown by the main window's About button without blocking it, and
// hidden again by OK or a close command. Its controls (Button1, Label1 to
// Label5, Image1, Bevel1) come from its description, Unit2.ui.
class TForm2 : public TForm, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Shows the window without blocking the main window: centred on the first
    // show, where it was last left afterwards, and brought to the front. An
    // already visible window only comes to the front; a minimised one stays
    // minimised.
    void Show();

    void setVisible(bool visible) override;

public Q_SLOTS:
    void Button1Click();

protected:
    void changeEvent(QEvent* event) override;
};

extern TForm2* Form2;
