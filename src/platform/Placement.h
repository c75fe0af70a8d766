#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where every window other than a designed one goes when it is shown: the
// About window, the open-file dialog and the message boxes. Pure functions
// over screen and window rectangles (outer window rectangles, in global
// coordinates), so the rules can be checked without a display; only
// Monitors() asks the window system.
namespace Placement {

// The monitors' rectangles, the primary monitor first, as the rules below
// expect.
QList<QRect> Monitors();

// The top-left corner that centres a window of the given outer size on a
// monitor: half the free space on each axis, any half pixel dropped, and
// never left of or above the monitor's own origin.
QPoint CentredOn(const QRect& monitor, QSize window);

// The index in monitors of the monitor that shows most of rect; a rect that
// lies on none belongs to the nearest one. -1 only when monitors is empty.
qsizetype MonitorOf(const QList<QRect>& monitors, const QRect& rect);

// First show, of the About window and of every message box (each is a new
// window): centred on the primary monitor (monitors[0]); if the active
// window is on another monitor, centred on that monitor instead.
QPoint FirstShowPosition(const QList<QRect>& monitors, const QRect& activeWindow, QSize window);

// A later show: the window stays where it was last left, unless that is on
// another monitor than the active window's. Then it moves to the active
// window's monitor at the same offset from the monitor's top-left corner,
// and left or up as far as its right and bottom edges need to stay on it.
QPoint LaterShowPosition(const QList<QRect>& monitors, const QRect& activeWindow, const QRect& lastLeft);

// A window that goes beside `owner` and over neither it nor any of `avoid`,
// wholly on `area`: below the owner, else right of it, else left of
// it, else above it, the first side where a window of `wanted` outer size
// fits, its edge along the owner's, pushed on past any of `avoid` in the
// way. Where none does, the most room left on any side, the window cut in
// height to it (it scrolls what it holds), so it still covers none of them; only
// where every side is taken, the side with the most room beside the owner.
// Returns the window's outer rectangle.
QRect Beside(const QRect& area, const QRect& owner, const QList<QRect>& avoid, QSize wanted);

// The open-file dialog on the free area of its owner's monitor: centred
// across, a third of the free height above it, never left of or above the
// area's origin.
QPoint DialogPosition(const QRect& workArea, QSize window);

// A monitor's free area as the rules see it: its rectangle in Qt's units,
// and how Qt maps those to the monitor's device pixels (its scale, about the
// monitor's top-left corner). Without Qt's own scaling the two are the same.
struct TArea {
    TArea(const QRect& area = {}, qreal scale = 1, QPoint monitorOrigin = {})
        : rect(area), ratio(scale), origin(monitorOrigin)
    {
    }
    QRect rect;
    qreal ratio;
    QPoint origin;
};

// The monitors' free areas, with their scales, in the order of Monitors().
QList<TArea> Areas();

// The free area of the monitor that shows most of the window (the nearest
// when it is on none; an empty one without monitors).
TArea AreaOf(const QRect& window);

// The last rule of every placement: a window that lies wholly on the area
// keeps its position; otherwise it moves just enough to lie wholly on it,
// axis by axis. A window larger than the area on an axis is pinned to the
// area's left or top edge, so its title bar stays reachable.
//
// "Wholly" is decided in device pixels, where Qt rounds a window's position
// and size separately (at scale 1.5, 294 and 389 become 441 and 584, which
// end at 1025) and the area's edges were rounded from the monitor's (a
// 1024-pixel monitor is 683 wide at 1.5): the window's edges are taken as Qt
// will round them and the area's as the narrowest the monitor can be.
QPoint OnScreen(const TArea& area, const QRect& window);

// The same over several monitors: a window wholly on their areas (across two
// of them, say) stays; any other goes onto the area of the monitor that shows
// most of it (the nearest one when it is on none). Without areas, it stays.
QPoint OnScreen(const QList<TArea>& areas, const QRect& window);
QPoint OnScreen(const QList<QRect>& areas, const QRect& window);

}  // namespace Placement
