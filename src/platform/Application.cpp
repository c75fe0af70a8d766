#include "platform/Application.h"

#include "platform/Form.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <QFont>
#include <QIcon>
#include <QWindow>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InitResources();
    // The windows are laid out for "MS Sans Serif" at 11 pixels, a narrow
    // face that free systems lack. Their usual stand-in, DejaVu Sans, keeps
    // the 13-pixel text height but runs wider, and pushes the About window's
    // longest line past its edge; the condensed cut keeps both.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    setWindowIcon(QIcon(QString::fromLatin1(MainIconPath)));
}

bool TApplication::keyboardInUse = false;

bool TApplication::KeyboardInUse()
{
    return keyboardInUse;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        keyboardInUse = true;
    else if (event->type() == QEvent::MouseButtonPress)
        keyboardInUse = false;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    return true;  // the event counts as handled; the loop goes on
}

void TApplication::BelongToMainForm(QWidget* window)
{
    const auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    QWidget* owner = app ? app->MainForm.data() : nullptr;
    if (!owner || owner == window || !owner->windowHandle())
        return;
    window->winId();  // makes sure the native window exists
    window->windowHandle()->setTransientParent(owner->windowHandle());
}

QString TApplication::Title()
{
    return Text::ApplicationTitle(QCoreApplication::applicationFilePath());
}
