#include "platform/Placement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace Placement {

// One rectangle of each screen, the primary screen's first.
static QList<QRect> PerScreen(QRect (QScreen::*rectOf)() const)
{
    QList<QRect> rects;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        rects.append((primary->*rectOf)());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            rects.append((screen->*rectOf)());
    }
    return rects;
}

QList<QRect> Monitors()
{
    return PerScreen(&QScreen::geometry);
}

QList<QRect> AvailableAreas()
{
    return PerScreen(&QScreen::availableGeometry);
}

QPoint CentredOn(const QRect &monitor, QSize window)
{
    // Integer division drops the half pixel; a window larger than the
    // monitor is pinned to the monitor's edge so its title bar stays on it.
    const int left = std::max(0, (monitor.width() - window.width()) / 2);
    const int top = std::max(0, (monitor.height() - window.height()) / 2);
    return monitor.topLeft() + QPoint(left, top);
}

static qint64 AreaOf(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

static qint64 SquaredDistance(const QRect &monitor, const QRect &rect)
{
    // Gap between the two rectangles along each axis, 0 where they overlap.
    const qint64 dx = std::max({0, monitor.left() - rect.right(), rect.left() - monitor.right()});
    const qint64 dy = std::max({0, monitor.top() - rect.bottom(), rect.top() - monitor.bottom()});
    return dx * dx + dy * dy;
}

qsizetype MonitorOf(const QList<QRect> &monitors, const QRect &rect)
{
    qsizetype best = -1;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const qint64 area = AreaOf(monitors[i].intersected(rect));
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

QPoint FirstShowPosition(const QList<QRect> &monitors, const QRect &activeWindow, QSize window)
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

QPoint LaterShowPosition(const QList<QRect> &monitors, const QRect &activeWindow,
                         const QRect &lastLeft)
{
    if (monitors.isEmpty() || activeWindow.isEmpty())
        return lastLeft.topLeft();
    const qsizetype source = MonitorOf(monitors, lastLeft);
    const qsizetype target = MonitorOf(monitors, activeWindow);
    if (source == target)
        return lastLeft.topLeft();

    const QRect &from = monitors[source];
    const QRect &to = monitors[target];
    // Pulled back until its right and bottom edges are on the monitor, but
    // never past the monitor's left or top edge.
    const QPoint topLeft = to.topLeft() + (lastLeft.topLeft() - from.topLeft());
    return OnScreen(to, QRect(topLeft, lastLeft.size()));
}

QPoint DialogPosition(const QRect &workArea, QSize window)
{
    const int freeWidth = std::max(0, workArea.width() - window.width());
    const int freeHeight = std::max(0, workArea.height() - window.height());
    return workArea.topLeft() + QPoint(freeWidth / 2, freeHeight / 3);
}

QPoint OnScreen(const QRect &area, const QRect &window)
{
    // Left or up as far as the right and bottom edges need, then right or
    // down as far as the left and top edges need: the second wins when the
    // window is larger than the area.
    QPoint topLeft = window.topLeft();
    topLeft.rx() = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - window.width()));
    topLeft.ry() = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - window.height()));
    return topLeft;
}

QPoint OnScreen(const QList<QRect> &areas, const QRect &window)
{
    QRegion all;
    for (const QRect &area : areas)
        all += area;
    if (all.intersected(window) == QRegion(window))
        return window.topLeft();
    const qsizetype area = MonitorOf(areas, window);
    return area < 0 ? window.topLeft() : OnScreen(areas[area], window);
}

} // namespace Placement
