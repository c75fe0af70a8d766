#include "platform/Placement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Placement {

// The screens, the primary screen first.
static QList<const QScreen*> Screens()
{
    QList<const QScreen*> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append(primary);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(screen);
    }
    return screens;
}

QList<QRect> Monitors()
{
    QList<QRect> monitors;
    for (const QScreen* screen : Screens())
        monitors.append(screen->geometry());
    return monitors;
}

QList<TArea> Areas()
{
    QList<TArea> areas;
    for (const QScreen* screen : Screens())
        areas.append({screen->availableGeometry(), screen->devicePixelRatio(), screen->geometry().topLeft()});
    return areas;
}

TArea AreaOf(const QRect& window)
{
    const QList<TArea> areas = Areas();
    const qsizetype index = MonitorOf(Monitors(), window);
    return index < 0 || index >= areas.size() ? TArea() : areas.at(index);
}

QPoint CentredOn(const QRect& monitor, QSize window)
{
    // Integer division drops the half pixel; a window larger than the
    // monitor is pinned to the monitor's edge so its title bar stays on it.
    const int left = std::max(0, (monitor.width() - window.width()) / 2);
    const int top = std::max(0, (monitor.height() - window.height()) / 2);
    return monitor.topLeft() + QPoint(left, top);
}

static qint64 SurfaceOf(const QRect& r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

static qint64 SquaredDistance(const QRect& monitor, const QRect& rect)
{
    // Gap between the two rectangles along each axis, 0 where they overlap.
    const qint64 dx = std::max({0, monitor.left() - rect.right(), rect.left() - monitor.right()});
    const qint64 dy = std::max({0, monitor.top() - rect.bottom(), rect.top() - monitor.bottom()});
    return dx * dx + dy * dy;
}

qsizetype MonitorOf(const QList<QRect>& monitors, const QRect& rect)
{
    qsizetype best = -1;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const qint64 area = SurfaceOf(monitors[i].intersected(rect));
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;

    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const qint64 distance = SquaredDistance(monitors[i], rect);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QPoint FirstShowPosition(const QList<QRect>& monitors, const QRect& activeWindow, QSize window)
{
    if (monitors.isEmpty())
        return {0, 0};
    const QPoint centred = CentredOn(monitors[0], window);
    if (activeWindow.isEmpty())
        return centred;
    const qsizetype target = MonitorOf(monitors, activeWindow);
    if (target == MonitorOf(monitors, QRect(centred, window)))
        return centred;
    return CentredOn(monitors[target], window);
}

QPoint LaterShowPosition(const QList<QRect>& monitors, const QRect& activeWindow, const QRect& lastLeft)
{
    if (monitors.isEmpty() || activeWindow.isEmpty())
        return lastLeft.topLeft();
    const qsizetype source = MonitorOf(monitors, lastLeft);
    const qsizetype target = MonitorOf(monitors, activeWindow);
    if (source == target)
        return lastLeft.topLeft();

    const QRect& from = monitors[source];
    const QRect& to = monitors[target];
    // Pulled back until its right and bottom edges are on the monitor, but
    // never past the monitor's left or top edge.
    const QPoint topLeft = to.topLeft() + (lastLeft.topLeft() - from.topLeft());
    return OnScreen(to, QRect(topLeft, lastLeft.size()));
}

// The space left between a window and the owner it goes beside: under
// Qt's scaling at 1.5 a frame measured in device pixels comes in Qt's units
// rounded, so windows placed edge to edge could share a device pixel.
static constexpr int BesideGap = 2;

// A window's place on one side of the owner (0 below, 1 right, 2 left,
// 3 above), the most room that side has, and the window cut to it.
static QRect OnSide(int side, const QRect& area, const QRect& ownerRect, QSize wanted)
{
    const QRect owner = ownerRect.marginsAdded(QMargins(BesideGap, BesideGap, BesideGap, BesideGap));
    const auto along = [](int start, int length, int first, int last) {
        return std::max(first, std::min(start, last - length + 1));
    };
    const int roomBelow = area.bottom() - owner.bottom();
    const int roomRight = area.right() - owner.right();
    const int roomLeft = owner.left() - area.left();
    const int roomAbove = owner.top() - area.top();
    const int room[] = {roomBelow, roomRight, roomLeft, roomAbove};
    QSize size = wanted.boundedTo(area.size());
    if (side == 0 || side == 3)
        size.setHeight(std::clamp(room[side], 0, size.height()));
    else
        size.setWidth(std::clamp(room[side], 0, size.width()));
    const int x = along(ownerRect.left(), size.width(), area.left(), area.right());
    const int y = along(ownerRect.top(), size.height(), area.top(), area.bottom());
    switch (side) {
    case 0:
        return {QPoint(x, owner.bottom() + 1), size};
    case 1:
        return {QPoint(owner.right() + 1, y), size};
    case 2:
        return {QPoint(owner.left() - size.width(), y), size};
    default:
        return {QPoint(x, owner.top() - size.height()), size};
    }
}

// The place pushed on, away from the owner, past each of `avoid` it lies
// over.
static QRect PushedPast(int side, QRect place, const QList<QRect>& avoid)
{
    for (qsizetype pushes = 0; pushes <= avoid.size(); ++pushes) {
        const auto over =
            std::find_if(avoid.begin(), avoid.end(), [&](const QRect& other) { return place.intersects(other); });
        if (over == avoid.end())
            break;
        switch (side) {
        case 0:
            place.moveTop(over->bottom() + 1 + BesideGap);
            break;
        case 1:
            place.moveLeft(over->right() + 1 + BesideGap);
            break;
        case 2:
            place.moveRight(over->left() - 1 - BesideGap);
            break;
        default:
            place.moveBottom(over->top() - 1 - BesideGap);
            break;
        }
    }
    return place;
}

QRect Beside(const QRect& area, const QRect& owner, const QList<QRect>& avoid, QSize wanted)
{
    QList<QRect> others = avoid;
    others.append(owner);
    const auto free = [&](const QRect& place) {
        return !place.isEmpty() && area.contains(place) &&
               std::none_of(others.begin(), others.end(), [&](const QRect& other) { return place.intersects(other); });
    };
    const QSize whole = wanted.boundedTo(area.size());
    QRect roomiest, roomiestFree;
    for (int side = 0; side < 4; ++side) {
        const QRect place = OnSide(side, area, owner, wanted);
        // Past what is in the way, and cut where the area ends.
        const QRect pushed = PushedPast(side, place, others).intersected(area);
        if (pushed.size() == whole && free(pushed))
            return pushed;
        // Cut in height only: rows scroll down, not across.
        if (free(pushed) && pushed.width() == whole.width() && SurfaceOf(pushed) > SurfaceOf(roomiestFree))
            roomiestFree = pushed;
        if (SurfaceOf(place) > SurfaceOf(roomiest))
            roomiest = place;
    }
    if (!roomiestFree.isEmpty())
        return roomiestFree;
    return roomiest.isEmpty() ? QRect(area.topLeft(), whole) : roomiest;
}

QPoint DialogPosition(const QRect& workArea, QSize window)
{
    const int freeWidth = std::max(0, workArea.width() - window.width());
    const int freeHeight = std::max(0, workArea.height() - window.height());
    return workArea.topLeft() + QPoint(freeWidth / 2, freeHeight / 3);
}

// One axis of the rule, in device pixels: a window at `start`, `length`
// long, on an area from `first` to `end` (exclusive), all in Qt's units from
// the monitor's origin. Qt rounds the window's offset and length each on its
// own; the area's edges were rounded from the monitor's, so the device edge
// is taken where it is exact, else as the narrowest it can be.
static int OnAxis(int start, int length, int first, int end, qreal ratio)
{
    const auto areaEdge = [ratio](int edge, qreal towards) {
        const qreal exact = edge * ratio;
        if (qFuzzyCompare(exact + 1, qreal(qRound(exact)) + 1))
            return qRound(exact);
        return towards < 0 ? int(std::ceil((edge - 0.5) * ratio)) : int(std::floor((edge + 0.5) * ratio - 1e-9));
    };
    const int deviceFirst = areaEdge(first, +1);
    const int deviceEnd = areaEdge(end, -1);
    const int deviceLength = qRound(length * ratio);
    // Left or up as far as the far edge needs, then right or down as far as
    // the near edge needs: the second wins when the window is larger than
    // the area.
    int place = std::max(first, std::min(start, end - length));
    while (qRound(place * ratio) + deviceLength > deviceEnd && place > first)
        --place;
    while (qRound(place * ratio) < deviceFirst)
        ++place;
    return place;
}

QPoint OnScreen(const TArea& area, const QRect& window)
{
    const QPoint from = window.topLeft() - area.origin;
    const QRect on = area.rect.translated(-area.origin);
    return area.origin + QPoint(OnAxis(from.x(), window.width(), on.left(), on.right() + 1, area.ratio),
                                OnAxis(from.y(), window.height(), on.top(), on.bottom() + 1, area.ratio));
}

QPoint OnScreen(const QList<TArea>& areas, const QRect& window)
{
    QList<QRect> rects;
    QRegion all;
    for (const TArea& area : areas) {
        rects.append(area.rect);
        all += area.rect;
    }
    const qsizetype area = MonitorOf(rects, window);
    if (area < 0)
        return window.topLeft();
    // Across two monitors it stays where they hold it whole.
    const bool acrossSeveral = !rects[area].contains(window) && all.intersected(window) == QRegion(window);
    return acrossSeveral ? window.topLeft() : OnScreen(areas[area], window);
}

QPoint OnScreen(const QList<QRect>& areas, const QRect& window)
{
    return OnScreen(QList<TArea>(areas.begin(), areas.end()), window);
}

}  // namespace Placement
