#include "platform/Application.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <QIcon>

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InitResources();
    setWindowIcon(QIcon(QString::fromLatin1(MainIconPath)));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    return true;   // the event counts as handled; the loop goes on
}

QString TApplication::Title()
{
    return Text::ApplicationTitle(QCoreApplication::applicationFilePath());
}
