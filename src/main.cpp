#include "Unit1.h"
#include "Unit2.h"
#include "contract/Names.h"
#include "converter/ChildLifetime.h"
#include "platform/Application.h"

#include <memory>

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    EndRunsWithThisProgram();
    // Ties the windows to the desktop entry of the same name, for its icon
    // and its task-bar grouping.
    QGuiApplication::setDesktopFileName(QLatin1String(tonvelk::kAppId));

    // Created once, main window first; they live until the program ends.
    const auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    const auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();

    Form1->show();
    application.exec();
    return 0;
}
