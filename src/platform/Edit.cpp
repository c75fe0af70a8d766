#include "platform/Edit.h"

#include <QFocusEvent>

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}
