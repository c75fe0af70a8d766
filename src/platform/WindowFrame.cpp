#include "platform/WindowFrame.h"

#include "platform/FrameAnnouncement.h"
#include "platform/Geometry.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace WindowFrame {

QRect OuterRect(const QRect& client, const QMargins& frame)
{
    return client.marginsAdded(frame);
}

QRect ClientRect(QPoint outerTopLeft, const QSize& client, const QMargins& frame)
{
    return {outerTopLeft + QPoint(frame.left(), frame.top()), client};
}

QRect Refitted(const QRect& client, const QMargins& before, const QMargins& now, TKeep keep, const QSize& needed)
{
    if (now == before)
        return client;
    const QRect outer = OuterRect(client, before);
    const QSize size =
        keep == TKeep::ClientSize ? client.size() : Geometry::ClientSizeForOuter(outer.size(), now, needed);
    return ClientRect(outer.topLeft(), size, now);
}

}  // namespace WindowFrame

namespace {

// The frame the window system last gave any of the program's windows: the
// best guess for the next one where nothing better is known.
QMargins lastMeasured;

// Whether Qt's answer for a window's frame is one: none yet, or Qt's
// reckoning from a window the window system has not framed nor even sized
// yet (negative sides), are not.
bool Plausible(const QMargins& frame)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

QFont TitleFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(std::max(14, QFontMetrics(font).height() - 2));
    return font;
}

bool SizedByTheWindowSystem(const QWidget* window)
{
    return window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Whether a window of a fixed size is still reported at a size it had
// before: Qt hears of each size it asked the window system for, late, and
// until the last has come back its idea of the frame (reckoned from the
// frame window's size and the client's) and of the window's place are the
// window system's of a moment ago.
bool Settling(const QWidget* window)
{
    return window->minimumSize() == window->maximumSize() && window->size() != window->minimumSize();
}

}  // namespace

TWindowFrame::TWindowFrame(QWidget* watched, WindowFrame::TKeep keeps) : QObject(watched), window(watched), keep(keeps)
{
    window->installEventFilter(this);
}

QRect TWindowFrame::Client() const
{
    if (!leftAt.isValid())
        return window->geometry();
    return WindowFrame::ClientRect(leftAt.topLeft(), window->size(), frame);
}

QRect TWindowFrame::OuterRect() const
{
    return WindowFrame::OuterRect(Client(), frame);
}

void TWindowFrame::ResizeOuter(const QSize& outer)
{
    window->setGeometry(
        WindowFrame::ClientRect(OuterRect().topLeft(), Geometry::ClientSizeForOuter(outer, frame, needed), frame));
}

void TWindowFrame::ResizeClient(const QSize& client)
{
    window->setGeometry(WindowFrame::ClientRect(OuterRect().topLeft(), client, frame));
}

void TWindowFrame::Foresee()
{
    // Only some window systems tell a frame before the window is mapped;
    // elsewhere the window is left without a native window until it is shown.
    if (measured || !FrameAnnouncement::Available())
        return;
    window->winId();  // the native window the request names
    FrameAnnouncement::Request(window->windowHandle());
}

QRect TWindowFrame::OuterRectOf(const QWidget* window)
{
    if (!window)
        return {};
    if (const auto* keeper = window->findChild<TWindowFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return keeper->OuterRect();
    return window->frameGeometry();
}

QRect TWindowFrame::ActiveWindowRect()
{
    return OuterRectOf(QApplication::activeWindow());
}

int TWindowFrame::CaptionWidth(const QString& caption)
{
    // The caption in a title bar's usual font (bold, at least 14 pixels).
    // Title bars centre it, and some draw a window menu and three buttons of
    // about a line's height beside it even where a box asks for a close
    // button only (Qt's own on Wayland): room for those on both sides.
    const QFontMetrics title(TitleFont());
    return title.horizontalAdvance(caption) + 10 * title.height();
}

QString TWindowFrame::FittingCaption(const QString& caption, int outerWidth)
{
    if (CaptionWidth(caption) <= outerWidth)
        return caption;
    const QFontMetrics title(TitleFont());
    return title.elidedText(caption, Qt::ElideRight, std::max(0, outerWidth - CaptionWidth(QString())));
}

void TWindowFrame::PlaceBy(TPlacer given)
{
    placer = given;
    rule = std::move(given);
    Refit(frame, needed);
}

void TWindowFrame::Prepare()
{
    Refit(measured ? frame : Predict(), needed);
    leftAt = QRect();
    prepared = true;
    // The frame is known only once the window system has framed the window
    // (on Wayland when Qt has made its decorations, after this); the native
    // window may be new at every show.
    if (window->windowHandle())
        window->windowHandle()->installEventFilter(this);
}

QMargins TWindowFrame::Predict() const
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return lastMeasured;
    if (const std::optional<QMargins> announced = FrameAnnouncement::Announced(handle))
        return *announced;
    // Qt draws the frame itself on Wayland, and may know it already.
    const QMargins own = handle->frameMargins();
    return Plausible(own) ? own : lastMeasured;
}

bool TWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window && type == QEvent::Hide) {
        leftAt = OuterRect();
        prepared = false;
    }
    if ((watched == window && (type == QEvent::Move || type == QEvent::Resize)) ||
        (watched == window->windowHandle() && type == QEvent::Expose))
        Measure();
    return QObject::eventFilter(watched, event);
}

void TWindowFrame::Measure()
{
    // A hidden window has no frame (and says nothing about its next show); a
    // minimised, maximised or full-screen one is the window system's to size.
    if (!prepared || !window->isVisible() || !window->windowHandle() || SizedByTheWindowSystem(window) ||
        Settling(window))
        return;
    const QMargins now = window->windowHandle()->frameMargins();
    if (!Plausible(now))
        return;
    lastMeasured = now;
    measured = true;
    // A frame that changes again once measured (a window manager that frames
    // a window in steps) would leave a placed window off its place by the
    // difference: the rule is kept for it as long as the window lies where
    // the rule put it.
    if (now != frame && !placer && rule && Untouched(now))
        placer = rule;
    if (now != frame) {
        // Never below the controls where they fitted so far; where the user
        // made the window smaller than they need, that size stays.
        const QSize client = window->size();
        Refit(now, QSize(client.width() >= needed.width() ? needed.width() : 0,
                         client.height() >= needed.height() ? needed.height() : 0));
    }
    // Placed for its true outer size: from now on the window stays where it
    // is moved.
    placer = {};
}

void TWindowFrame::Refit(const QMargins& now, const QSize& neededNow)
{
    QRect client = WindowFrame::Refitted(Client(), frame, now, keep, neededNow);
    frame = now;
    if (placer) {
        placedAt = placer(WindowFrame::OuterRect(client, frame).size());
        client = WindowFrame::ClientRect(placedAt, client.size(), frame);
    }
    window->setGeometry(client);
}

bool TWindowFrame::Untouched(const QMargins& now) const
{
    // Its outer corner where the rule put it, by the frame it had or the
    // one it has now (the window system may have moved the client area as
    // it framed it).
    const QRect client = window->geometry();
    return WindowFrame::OuterRect(client, frame).topLeft() == placedAt ||
           WindowFrame::OuterRect(client, now).topLeft() == placedAt;
}
