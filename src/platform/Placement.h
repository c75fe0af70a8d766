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

// The monitors' available areas (without panels and docks), in the order of
// Monitors().
QList<QRect> AvailableAreas();

// The top-left corner that centres a window of the given outer size on a
// monitor: half the free space on each axis, any half pixel dropped, and
// never left of or above the monitor's own origin.
QPoint CentredOn(const QRect &monitor, QSize window);

// The index in monitors of the monitor that shows most of rect; a rect that
// lies on none belongs to the nearest one. -1 only when monitors is empty.
qsizetype MonitorOf(const QList<QRect> &monitors, const QRect &rect);

// First show, of the About window and of every message box (each is a new
// window): centred on the primary monitor (monitors[0]); if the active
// window is on another monitor, centred on that monitor instead.
QPoint FirstShowPosition(const QList<QRect> &monitors, const QRect &activeWindow,
                         QSize window);

// A later show: the window stays where it was last left, unless that is on
// another monitor than the active window's. Then it moves to the active
// window's monitor at the same offset from the monitor's top-left corner,
// and left or up as far as its right and bottom edges need to stay on it.
QPoint LaterShowPosition(const QList<QRect> &monitors, const QRect &activeWindow,
                         const QRect &lastLeft);

// The open-file dialog on the free area of its owner's monitor: centred
// across, a third of the free height above it, never left of or above the
// area's origin.
QPoint DialogPosition(const QRect &workArea, QSize window);

// The last rule of every placement: a window that lies wholly on the area
// keeps its position; otherwise it moves just enough to lie wholly on it,
// axis by axis. A window larger than the area on an axis is pinned to the
// area's left or top edge, so its title bar stays reachable.
QPoint OnScreen(const QRect &area, const QRect &window);

// The same over several monitors: a window wholly on their areas (across two
// of them, say) stays; any other goes onto the area of the monitor that shows
// most of it (the nearest one when it is on none). Without areas, it stays.
QPoint OnScreen(const QList<QRect> &areas, const QRect &window);

} // namespace Placement
