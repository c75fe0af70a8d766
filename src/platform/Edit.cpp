#include "platform/Edit.h"

#include <QFocusEvent>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
}

bool TEdit::SelectsAllOnFocus(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:  // Tab, and Right or Down on a button
    case Qt::BacktabFocusReason:  // Shift+Tab, and Left or Up on a button
    case Qt::ShortcutFocusReason:  // an accelerator
    case Qt::OtherFocusReason:  // a handler moving the focus here
        return true;
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:  // back from a context menu or popup
    case Qt::ActiveWindowFocusReason:  // the window became active again
    case Qt::MenuBarFocusReason:
    case Qt::NoFocusReason:
        return false;
    }
    return false;
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (SelectsAllOnFocus(event->reason()))
        selectAll();
}
