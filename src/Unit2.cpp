#include "Unit2.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : QWidget(parent) {}

void TForm2::Show() { show(); raise(); activateWindow(); }

void TForm2::Button1Click() { hide(); }
