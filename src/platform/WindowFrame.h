#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QString;
class QWidget;

// The one place that knows a top-level window's frame (title bar and
// borders, drawn by the window manager on X11 and by Qt itself on Wayland)
// and places and sizes a window by its outer rectangle. The forms, the
// message boxes and the open-file dialog all go through it.
//
// A window's frame is predicted before the window is first mapped (asked of
// the window manager as the window is made, the answer read at its show,
// never waited for), so that it is mapped where and as large as it should
// be, measured once the window system has framed it, and corrected once if
// the prediction was wrong. The window's geometry is always set as its
// client rectangle, computed from the outer one and the frame in use: Qt's
// own frame-inclusive moves convert with whatever frame it last saw, which
// for a hidden window can be stale.
namespace WindowFrame {

// What a window keeps when its frame turns out other than expected: a form
// its stored outer size, a box or dialog its client size (as large as its
// content needs).
enum class TKeep { OuterSize, ClientSize };

// The outer rectangle of a window with this client rectangle and frame.
QRect OuterRect(const QRect& client, const QMargins& frame);

// The client rectangle that puts a window of this client size and frame
// with its outer top-left corner at outerTopLeft.
QRect ClientRect(QPoint outerTopLeft, const QSize& client, const QMargins& frame);

// A window's client rectangle once its frame is `now` instead of `before`:
// the outer top-left corner stays; the outer size stays (TKeep::OuterSize,
// the client area never below `needed`) or the client size does
// (TKeep::ClientSize). With the same frame, nothing changes.
QRect Refitted(const QRect& client, const QMargins& before, const QMargins& now, TKeep keep, const QSize& needed = {});

}  // namespace WindowFrame

// The frame keeper of one top-level window: created by the window's owner
// and a child of the window.
class TWindowFrame : public QObject {
    Q_OBJECT
public:
    // Where a window goes, given its outer size: the outer top-left corner.
    using TPlacer = std::function<QPoint(const QSize& outer)>;

    TWindowFrame(QWidget* window, WindowFrame::TKeep keep);

    // The frame in use: measured, once the window has been framed; before
    // that the predicted one (none until Prepare).
    QMargins Frame() const { return frame; }
    // The frame the window has or, before it has been framed, will have.
    QMargins ExpectedFrame() const { return measured ? frame : Predict(); }
    // The window's outer rectangle; for a hidden window, where it was left.
    QRect OuterRect() const;

    // The outer rectangle of any top-level window: by its frame keeper where
    // it has one, else as Qt last saw its frame.
    static QRect OuterRectOf(const QWidget* window);
    // The application's active window's outer rectangle; empty when none.
    static QRect ActiveWindowRect();

    // The width a title bar needs for this caption beside its buttons; and
    // the caption itself, elided where a window of at most `outerWidth`
    // pixels has no room for it whole.
    static int CaptionWidth(const QString& caption);
    static QString FittingCaption(const QString& caption, int outerWidth);

    // The client size a frame thicker than expected may not shrink the
    // window below (the controls' extent); it grows the window instead.
    void SetNeeded(const QSize& clientSize) { needed = clientSize; }

    // Sizes the window by its outer size (the client size follows from the
    // frame in use), or by its client size, keeping its outer top-left
    // corner.
    void ResizeOuter(const QSize& outer);
    void ResizeClient(const QSize& client);

    // Asks the window system, as early as the window's flags are final, for
    // the frame it will give the window; the answer is read, without
    // waiting for it, when the window is shown (Prepare).
    void Foresee();

    // Places the window by the rule, now and again until its frame has been
    // measured once after the next show (the rule then gets the true outer
    // size), and again whenever its frame changes while it lies where the
    // rule put it. A window moved afterwards, by the user or the window
    // manager, stays where it was moved.
    void PlaceBy(TPlacer placer);

    // Just before the window is mapped (from its showEvent, once its size
    // and flags are final): predicts the frame unless it has been measured
    // already, and fits and places the window for it.
    void Prepare();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Measure();
    void Refit(const QMargins& now, const QSize& neededNow);
    QMargins Predict() const;
    QRect Client() const;
    bool Untouched(const QMargins& now) const;

    QWidget* window;  // the parent, which outlives this
    WindowFrame::TKeep keep;
    QMargins frame;
    bool measured = false;
    // Whether the window has been prepared for its show: it is measured only
    // from then on, since Qt may report a frame the window system announced
    // before the window is mapped, before it has its final size.
    bool prepared = false;
    QSize needed;
    TPlacer placer;
    // The last rule given, and the outer top-left corner it last gave.
    TPlacer rule;
    QPoint placedAt;
    // Where a hidden window was left: the window system may move a hidden
    // window's client area as it takes the frame away.
    QRect leftAt;
};
