#include "runs/RunsWindow.h"

#include "runs/RunBar.h"
#include "runs/RunRow.h"
#include "converter/ConverterRun.h"
#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The key that moves between the main window and the runs' window.
constexpr Qt::Key ReachKey = Qt::Key_F6;

// On Wayland the compositor places a top-level window where it likes, over
// the main window as often as not, and a client cannot move it. A window
// Qt maps as a popup without a grab (a tool tip with a transient parent) is
// placed by the client relative to its parent, never gets the keyboard and
// is not blocked by a box modal to the main window; it has no title bar.
bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

Qt::WindowFlags Flags(bool asWindow = false)
{
    // There the keyboard reaches the runs in a normal window, which the
    // compositor places on the screen and gives the keyboard as it opens.
    if (OnWayland() && asWindow)
        return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (OnWayland())
        return Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
    // A title bar without buttons: the window goes by itself when the last
    // run ends, and each run has its own Cancel.
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus;
}

// A window to screen readers, named by its caption, rather than a nameless
// "filler".
QAccessibleInterface* InterfaceFor(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<TRunsWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    // A row is a group named for its file.
    if (auto* row = qobject_cast<TRunRow*>(object))
        return new QAccessibleWidget(row, QAccessible::Grouping);
    return nullptr;
}

bool Moves(QEvent::Type type)
{
    return type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide;
}

}  // namespace

TRunsWindow::TRunsWindow(QWidget* ownerWindow, const QList<QWidget*>& others)
    : QWidget(nullptr, Flags()),
      owner(ownerWindow),
      scroller(new QScrollArea(this)),
      canvas(new QWidget),
      rows(new QVBoxLayout(canvas))
{
    for (QWidget* other : others) {
        avoid.append(other);
        other->installEventFilter(this);
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QString::fromLatin1(Caption));
    setAccessibleName(QString::fromLatin1(Caption));
    TakeOwnersLook();
    if (owner) {
        owner->installEventFilter(this);
        // Not the owner's child (so that a box modal to the owner leaves it
        // usable), but gone with it.
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    }
    qApp->installEventFilter(this);

    rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
    rows->addStretch();
    scroller->setWidget(canvas);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    // A popup has no frame.
    if (!OnWayland()) {
        frame = new TWindowFrame(this, WindowFrame::TKeep::ClientSize);
        frame->Foresee();
    }
}

void TRunsWindow::InstallAccessibility()
{
    TRunBar::InstallAccessibility();
    static const bool done = (QAccessible::installFactory(InterfaceFor), true);
    (void)done;
}

void TRunsWindow::Add(ConverterRun* run)
{
    auto* row = new TRunRow(run, canvas);
    row->SetNarrow(narrow);
    rows->insertWidget(rows->count() - 1, row);
    shown.append(row);
    row->show();  // now, so the window is sized for it
    const auto done = [this, row] { Remove(row); };
    connect(run, &ConverterRun::Finished, row, done);
    connect(run, &ConverterRun::Cancelled, row, done);
    connect(row, &TRunRow::LeavingFocus, this, [this, row] { FocusAfter(row); });
    // A window the user minimised comes back with a new run, which would
    // otherwise go where nobody sees it.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    Place();
    if (!isVisible()) {
        Attach();
        show();
    }
}

void TRunsWindow::Attach()
{
    // The popup's position is taken relative to its parent's.
    if (!OnWayland() || !owner || !owner->windowHandle())
        return;
    create();
    windowHandle()->setTransientParent(owner->windowHandle());
}

QList<TRunRow*> TRunsWindow::Rows() const
{
    return shown;
}

void TRunsWindow::FocusAfter(TRunRow* row)
{
    // The next row that can still be cancelled, else the one before.
    const qsizetype at = shown.indexOf(row);
    for (qsizetype step : {qsizetype(1), qsizetype(-1)}) {
        for (qsizetype i = at + step; i >= 0 && i < shown.size(); i += step) {
            if (QPushButton* cancel = shown.at(i)->CancelButton(); cancel->isEnabled()) {
                cancel->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
}

void TRunsWindow::Remove(TRunRow* row)
{
    const bool hadFocus = row->isAncestorOf(QApplication::focusWidget());
    if (hadFocus)
        FocusAfter(row);
    // Screen readers are told the row goes while it can still be named: Qt
    // tells them nothing once its deletion has begun.
    QAccessibleEvent gone(row, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
    rows->removeWidget(row);
    shown.removeOne(row);
    row->hide();
    row->deleteLater();  // possibly from within its run's signal
    if (shown.isEmpty()) {
        // The last one gone: the window goes, and the keyboard back to the
        // owner if it was here.
        const bool wasActive = isActiveWindow();
        hide();
        if (asWindow)
            Reopen(false);
        if (wasActive)
            ReturnKeyboard();
        return;
    }
    Place();
}

void TRunsWindow::Place()
{
    if (!owner)
        return;
    // As large as the rows need, and no larger than the room beside the
    // owner: the rows scroll where it runs out.
    const QRect ownerRect = TWindowFrame::OuterRectOf(owner);
    const Placement::TArea area = Placement::AreaOf(ownerRect);
    const QMargins outerFrame = frame ? frame->ExpectedFrame() : QMargins();
    const int scrollBar = scroller->verticalScrollBar()->sizeHint().width();
    // The rows side by side where the screen is wide enough, else narrow.
    const int wideWidth = shown.isEmpty() ? 0 : shown.first()->WideWidth();
    const bool fitsWide = wideWidth + scrollBar + outerFrame.left() + outerFrame.right() <= area.rect.width();
    if (narrow == fitsWide) {
        narrow = !fitsWide;
        for (TRunRow* row : std::as_const(shown))
            row->SetNarrow(narrow);
    }
    rows->activate();
    const QSize content = rows->totalSizeHint();
    const QSize client(content.width() + scrollBar, content.height());
    QSize wanted = client.grownBy(outerFrame);
    // Wide enough for its caption where the screen is: narrow rows must not
    // cut the window's name short.
    if (frame) {
        const int caption = TWindowFrame::CaptionWidth(QString::fromLatin1(Caption));
        wanted.setWidth(std::max(wanted.width(), std::min(caption, area.rect.width())));
    }
    if (!frame && asWindow) {
        // The compositor places it; as large as the rows need, and no
        // larger than the screen less the title bar Qt draws.
        const QMargins decoration = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        resize(client.boundedTo(area.rect.size().shrunkBy(decoration)));
        return;
    }
    if (!frame) {
        PlacePopup(area.rect, ownerRect, wanted);
        return;
    }
    QList<QRect> others;
    for (const QPointer<QWidget>& other : std::as_const(avoid)) {
        if (const QWidget* window = other.data(); window && window->isVisible())
            others.append(TWindowFrame::OuterRectOf(window));
    }
    const QRect place = Placement::Beside(area.rect, ownerRect, others, wanted);
    frame->ResizeClient(place.size().shrunkBy(outerFrame).expandedTo(QSize(1, 1)));
    setWindowTitle(TWindowFrame::FittingCaption(QString::fromLatin1(Caption), place.width()));
    frame->PlaceBy([area, ownerRect, others](QSize outer) {
        const QRect beside = Placement::Beside(area.rect, ownerRect, others, outer);
        return Placement::OnScreen(area, QRect(beside.topLeft(), outer));
    });
}

void TRunsWindow::PlacePopup(const QRect& screen, const QRect& ownerRect, QSize wanted)
{
    // Where the owner and the other windows really are only the compositor
    // knows (Qt's idea of it is the place last asked for), so the popup goes
    // below the owner, as large as the screen allows, and the compositor
    // keeps it on the screen.
    const int width = screen.width(), height = screen.height();
    const QRect room = ownerRect.marginsAdded(QMargins(width, height, width, height));
    const QRect place = Placement::Beside(room, ownerRect, {}, wanted.boundedTo(screen.size()));
    setGeometry(QRect(place.topLeft() + PopupShift(), place.size()));
}

QPoint TRunsWindow::PopupShift() const
{
    // Qt's Wayland platform takes a popup's place relative to where its
    // native parent window says it is (the origin: a client is never told
    // where its windows are), not to the owner's own geometry, which keeps
    // the place it was last given.
    const QWidget* main = owner.data();
    const QWindow* parent = main ? main->windowHandle() : nullptr;
    if (!OnWayland() || !parent)
        return {};
    return parent->geometry().topLeft() - main->geometry().topLeft();
}

void TRunsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (frame)
        frame->Prepare();
}

void TRunsWindow::Reach()
{
    if (!isVisible() || Rows().isEmpty())
        return;
    // A popup never has the keyboard: the runs open as a window instead.
    if (!frame) {
        Reopen(true);
        return;
    }
    reached = true;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    AcceptFocus(true);
    raise();
    activateWindow();
    const QWidget* focus = QApplication::focusWidget();
    if (!isAncestorOf(focus))
        Rows().first()->CancelButton()->setFocus(Qt::TabFocusReason);
}

void TRunsWindow::Reopen(bool window)
{
    // Made again with the other flags: a shown window's kind cannot change.
    const bool shownBefore = isVisible();
    hide();
    asWindow = window;
    reached = window;
    setWindowFlags(Flags(window));
    setAttribute(Qt::WA_ShowWithoutActivating, !window);
    if (!shownBefore && !window)
        return;
    Attach();
    Place();
    show();
    if (window) {
        activateWindow();
        Rows().first()->CancelButton()->setFocus(Qt::TabFocusReason);
    } else {
        ReturnKeyboard();
    }
}

void TRunsWindow::AcceptFocus(bool accept)
{
    // On a shown window the native window's flag is changed, since
    // QWidget::setWindowFlag would hide it.
    if (QWindow* handle = windowHandle(); handle && isVisible())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

void TRunsWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // Closing the runs' window opened for the keyboard leaves the popup.
    if (asWindow)
        QTimer::singleShot(0, this, [this] { Reopen(false); });
}

void TRunsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == ReachKey) {
        if (asWindow)
            Reopen(false);
        else
            ReturnKeyboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TRunsWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !reached && !asWindow && owner) {
        // Activated by the window system, not by the user: the keyboard
        // goes back where it was.
        ReturnKeyboard();
    } else if (event->type() == QEvent::WindowStateChange &&
               (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // Maximised by the window manager's button: over the main window,
        // and so for every later run. It goes back beside it.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            Place();
        });
    } else if (event->type() == QEvent::WindowDeactivate && !asWindow) {
        reached = false;
        AcceptFocus(false);
    }
    return QWidget::event(event);
}

bool TRunsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The main window or the About window moved, resized, opened or closed:
    // placed again beside the one and clear of the other.
    const bool other =
        std::any_of(avoid.cbegin(), avoid.cend(), [watched](const QPointer<QWidget>& w) { return w == watched; });
    if ((watched == owner || other) && Moves(type) && isVisible())
        Place();
    if (watched == owner) {
        if (type == QEvent::FontChange || type == QEvent::PaletteChange)
            TakeOwnersLook();
        else if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == ReachKey &&
                 static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            Reach();
            return true;
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // F6 in a box modal to the main window (a message box, the close
    // question) reaches the runs too, which such a box leaves usable.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && key->key() == ReachKey && key->modifiers() == Qt::NoModifier && widget &&
        widget->window() == QApplication::activeModalWidget() && widget->window() != this) {
        Reach();
        return isActiveWindow() || reached;
    }
    if (!widget || widget->window() != this || reached || asWindow || !owner)
        return false;
    // A key the user did not aim here: the owner's, where the user is.
    if (type != QEvent::ShortcutOverride) {
        QWidget* target = owner->focusWidget() ? owner->focusWidget() : owner.data();
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       ushort(key->count()));
        QCoreApplication::sendEvent(target, &copy);
        owner->activateWindow();
    }
    return true;
}

void TRunsWindow::ReturnKeyboard()
{
    // To the box that waits for an answer, if any, else to the main window.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this)
        box->activateWindow();
    else if (owner)
        owner->activateWindow();
}

void TRunsWindow::TakeOwnersLook()
{
    if (const QWidget* main = owner.data()) {
        setFont(main->font());
        setPalette(main->palette());
    }
}
