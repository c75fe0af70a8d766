#include "Unit2.h"

#include "platform/Application.h"

#include <QApplication>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : TForm(parent)
{
    // A secondary window of the application: typed as a dialog so that X11
    // window managers honour its transient-for link to the main window (see
    // BelongToMainForm), yet with the ordinary title bar buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setupUi(this);
    FinishForm();
}

void TForm2::Show()
{
    if (!isVisible()) {
        PlaceForShow();
        BelongToMainForm();
        showNormal();
    } else if (isMinimized()) {
        // Comes to the front of the program's windows, still minimised.
        raise();
        return;
    }
    // OK shows its focus mark when About was opened from the keyboard. Qt's
    // styles draw the mark only in a window flagged as driven by the
    // keyboard; Qt flags a window only when Tab or a shortcut moves the focus
    // in it, and takes the flag away whenever the window is shown.
    setAttribute(Qt::WA_KeyboardFocusChange, TApplication::KeyboardInUse());
    raise();
    activateWindow();
    Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm2::Button1Click()
{
    // The button's window is Form2; closing it hides it.
    close();
}

void TForm2::changeEvent(QEvent* event)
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
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this && window->isVisible() && window->isEnabled() && window->windowType() == Qt::Window) {
            window->activateWindow();
            return;
        }
    }
}
