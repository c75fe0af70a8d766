// Where the form goes: its designed position, or the placement rules
// before a show.
#include "platform/Form.h"

#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QApplication>

void TForm::ApplyPlacement()
{
    // Anything but the two known values counts as designed.
    if (property("Position").toString() == QLatin1String("poScreenCenter")) {
        position = TPosition::poScreenCenter;
        return;
    }
    position = TPosition::poDesigned;
    const QVariant left = property("Left");
    const QVariant top = property("Top");
    if (!left.isValid() || !top.isValid())
        return;
    // The outer frame's top-left corner, unless the window, grown with its
    // text, would not lie wholly on the screen there.
    const QPoint designed(left.toInt(), top.toInt());
    frame->PlaceBy([designed](QSize outer) { return Placement::OnScreen(Placement::Areas(), QRect(designed, outer)); });
}

void TForm::PlaceForShow()
{
    if (position != TPosition::poScreenCenter || !frame)
        return;
    const QRect activeRect = QApplication::activeWindow() != this ? TWindowFrame::ActiveWindowRect() : QRect();
    const QList<QRect> monitors = Placement::Monitors();
    // Where it was left, by its outer rectangle as this form last saw it,
    // never as Qt converts it for a hidden window.
    const QRect lastLeft = shownBefore ? frame->OuterRect() : QRect();
    frame->PlaceBy([monitors, activeRect, lastLeft](QSize outer) {
        const QPoint place = lastLeft.isValid()
                                 ? Placement::LaterShowPosition(monitors, activeRect, QRect(lastLeft.topLeft(), outer))
                                 : Placement::FirstShowPosition(monitors, activeRect, outer);
        return Placement::OnScreen(Placement::Areas(), QRect(place, outer));
    });
    shownBefore = true;
}
