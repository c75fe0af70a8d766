#include "platform/Accessibility.h"

#include "platform/Bevel.h"
#include "platform/Form.h"
#include "platform/Image.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessible::Role RoleOf(const QWidget* widget)
{
    if (qobject_cast<const TForm*>(widget) && widget->isWindow())
        return widget->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    if (qobject_cast<const TImage*>(widget))
        return QAccessible::Graphic;
    // A frame drawn around other controls: Qt's Border role would reach
    // AT-SPI as "frame", the role of a top-level window.
    if (qobject_cast<const TBevel*>(widget))
        return QAccessible::Grouping;
    return QAccessible::NoRole;
}

QAccessibleInterface* InterfaceFor(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QAccessible::Role role = RoleOf(widget);
    return role == QAccessible::NoRole ? nullptr : new QAccessibleWidget(widget, role);
}

}  // namespace

void InstallAccessibility()
{
    static const bool done = (QAccessible::installFactory(InterfaceFor), true);
    (void)done;
}
