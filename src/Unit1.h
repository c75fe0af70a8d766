#pragma once

#include "platform/Form.h"
#include "ui_Unit1.h"

class TOpenDialog;

// The main window: the file-name box Edit1, Browse (Button1), Convert
// (Button2) and About (Button3). Controls, captions, geometry, tab order and
// the binding of each button to its handler come from resources/Unit1.ui;
// the path lives only in the text of Edit1.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    TOpenDialog* OpenDialog1;

public Q_SLOTS:
    // Browse: a confirmed name from OpenDialog1 replaces the text of Edit1.
    void Button1Click();
    // About: shows the About window.
    void Button3Click();
    // Convert: an empty box gets the focus; any other text, blanks
    // included, goes to the converter as it stands.
    void Button2Click();

protected:
    // Closing while conversions run asks first whether to stop them and
    // quit; the answer kept by default is to keep working. Stop and Quit
    // stops them all at once and closes the window once they have ended.
    void closeEvent(QCloseEvent* event) override;
};

extern TForm1* Form1;
