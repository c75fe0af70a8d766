#include "Unit2.h"

#include "platform/Application.h"
#include "platform/Placement.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : TForm(parent)
{
    // A secondary window of the application: typed as a dialog so that X11
    // window managers honour its transient-for link to the main window (see
    // BelongToMainForm), yet with the ordinary title bar buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setupUi(this);
    FinishForm();

    // Closing this window only hides it; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
}

namespace {

// The primary monitor first, as the placement rules expect.
QList<QRect> Monitors()
{
    QList<QRect> monitors;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        monitors.append(primary->geometry());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            monitors.append(screen->geometry());
    }
    return monitors;
}

} // namespace

void TForm2::PlaceForShow()
{
    const QWidget *active = QApplication::activeWindow();
    const QRect activeRect = active && active != this ? active->frameGeometry() : QRect();

    // The description's "poScreenCenter" applies to the first show only;
    // afterwards the window opens where it was last left.
    if (property("Position").toString() == QLatin1String("poScreenCenter")) {
        // The stored outer size: the frame may not be known before the
        // window is first mapped, and the form keeps the outer size anyway.
        move(Placement::FirstShowPosition(Monitors(), activeRect, DesignedSize()));
        setProperty("Position", QStringLiteral("poDesigned"));
    } else {
        move(Placement::LaterShowPosition(Monitors(), activeRect, frameGeometry()));
    }
}

void TForm2::BelongToMainForm()
{
    // The window belongs to the application, not to a parent widget. Being
    // transient for the main window (WM_TRANSIENT_FOR on X11, which Qt sets
    // for dialog-typed windows only) tells the window manager that it is
    // that window's secondary window: it gets no task-bar entry of its own.
    const auto *app = qobject_cast<TApplication *>(QCoreApplication::instance());
    QWidget *owner = app ? app->MainForm.data() : nullptr;
    if (!owner || owner == this || !owner->windowHandle())
        return;
    winId();   // makes sure the native window exists
    windowHandle()->setTransientParent(owner->windowHandle());
}

void TForm2::Show()
{
    if (!isVisible()) {
        BelongToMainForm();
        PlaceForShow();
        showNormal();
    } else if (isMinimized()) {
        // Comes to the front of the program's windows, still minimised.
        raise();
        return;
    }
    raise();
    activateWindow();
    Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::Button1Click()
{
    // The button's window is Form2; closing it hides it.
    close();
}

void TForm2::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    // OK is the only control that takes the focus, so it has it whenever the
    // window is active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::setVisible(bool visible)
{
    // Hiding an active window deactivates it before any hide event arrives,
    // so whether it was active is taken here.
    const bool wasActive = !visible && isActiveWindow();
    TForm::setVisible(visible);
    if (!wasActive)
        return;
    // The activation passes to the program's next visible and enabled window,
    // which in practice is the main window.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != this && window->isVisible() && window->isEnabled()
            && window->windowType() == Qt::Window) {
            window->activateWindow();
            return;
        }
    }
}
