#include "Unit1.h"

#include "Unit2.h"
#include "converter/Launch.h"
#include "platform/OpenDialog.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : TForm(parent)
{
    setupUi(this);
    FinishForm();
    OpenDialog1 = new TOpenDialog(this);
}

void TForm1::Button1Click()
{
    if (OpenDialog1->Execute())
        Edit1->setText(OpenDialog1->FileName);
}

void TForm1::Button3Click()
{
    Form2->Show();
}

void TForm1::Button2Click()
{
    if (Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    LaunchConverter(Edit1->text());
}
