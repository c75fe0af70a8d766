/*
 * Turns plain Enter into a click and arrow keys into focus moves.
 */
#include "platform/Button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    // Qt turns auto-default on for buttons inside a dialog.
    setAutoDefault(false);
    setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag only says where Enter came from.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier) {
            click();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Modifiers are not checked here, so Shift+Right moves the focus too.
        focusNextPrevChild(true);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    default:
        break;
    }
    // Space arrives here, as does Enter with Shift held.
    QPushButton::keyPressEvent(event);
}
