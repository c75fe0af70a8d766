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
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The key that moves between the main window and the runs' window.
constexpr Qt::Key ReachKey = Qt::Key_F6;

// A window to screen readers, named by its caption, rather than a nameless
// "filler".
QAccessibleInterface *InterfaceFor(const QString &, QObject *object)
{
    auto *window = qobject_cast<TRunsWindow *>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

} // namespace

TRunsWindow::TRunsWindow(QWidget *ownerWindow, const QList<QWidget *> &others)
    // A title bar without buttons: the window goes by itself when the last
    // run ends, and each run has its own Cancel.
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowDoesNotAcceptFocus),
      owner(ownerWindow),
      scroller(new QScrollArea(this)), canvas(new QWidget), rows(new QVBoxLayout(canvas))
{
    for (QWidget *other : others)
        avoid.append(other);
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
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    frame = new TWindowFrame(this, WindowFrame::TKeep::ClientSize);
    frame->Foresee();
}

void TRunsWindow::InstallAccessibility()
{
    TRunBar::InstallAccessibility();
    static const bool done = (QAccessible::installFactory(InterfaceFor), true);
    (void)done;
}

void TRunsWindow::Add(ConverterRun *run)
{
    auto *row = new TRunRow(run, canvas);
    rows->insertWidget(rows->count() - 1, row);
    shown.append(row);
    row->show();   // now, so the window is sized for it
    const auto done = [this, row] { Remove(row); };
    connect(run, &ConverterRun::Finished, row, done);
    connect(run, &ConverterRun::Cancelled, row, done);
    Place();
    if (!isVisible())
        show();
}

QList<TRunRow *> TRunsWindow::Rows() const
{
    return shown;
}

void TRunsWindow::Remove(TRunRow *row)
{
    const bool hadFocus = row->isAncestorOf(QApplication::focusWidget());
    rows->removeWidget(row);
    shown.removeOne(row);
    row->hide();
    row->deleteLater();   // possibly from within its run's signal
    if (shown.isEmpty()) {
        // The last one gone: the window goes, and the keyboard back to the
        // owner if it was here.
        const bool wasActive = isActiveWindow();
        hide();
        if (wasActive && owner)
            owner->activateWindow();
        return;
    }
    if (hadFocus)
        shown.first()->CancelButton()->setFocus(Qt::OtherFocusReason);
    Place();
}

void TRunsWindow::Place()
{
    if (!owner)
        return;
    // As large as the rows need, and no larger than the room beside the
    // owner: the rows scroll where it runs out.
    rows->activate();
    const QSize content = rows->totalSizeHint();
    const int scrollBar = scroller->verticalScrollBar()->sizeHint().width();
    const QSize client(content.width() + scrollBar, content.height());
    const QMargins outerFrame = frame->ExpectedFrame();
    const QSize wanted = client.grownBy(outerFrame);
    const QRect ownerRect = TWindowFrame::OuterRectOf(owner);
    const Placement::TArea area = Placement::AreaOf(ownerRect);
    QList<QRect> others;
    for (const QPointer<QWidget> &other : std::as_const(avoid)) {
        if (const QWidget *window = other.data(); window && window->isVisible())
            others.append(TWindowFrame::OuterRectOf(window));
    }
    const QRect place = Placement::Beside(area.rect, ownerRect, others, wanted);
    frame->ResizeClient(place.size().shrunkBy(outerFrame).expandedTo(QSize(1, 1)));
    setWindowTitle(TWindowFrame::FittingCaption(QString::fromLatin1(Caption), place.width()));
    frame->PlaceBy([area, ownerRect, others, this](QSize outer) {
        const QRect beside = Placement::Beside(area.rect, ownerRect, others, outer);
        return Placement::OnScreen(area, QRect(beside.topLeft(), outer));
    });
}

void TRunsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    frame->Prepare();
}

void TRunsWindow::Reach()
{
    if (!isVisible() || Rows().isEmpty())
        return;
    reached = true;
    AcceptFocus(true);
    raise();
    activateWindow();
    const QWidget *focus = QApplication::focusWidget();
    if (!isAncestorOf(focus))
        Rows().first()->CancelButton()->setFocus(Qt::TabFocusReason);
}

void TRunsWindow::AcceptFocus(bool accept)
{
    // On a shown window the native window's flag is changed, since
    // QWidget::setWindowFlag would hide it.
    if (QWindow *handle = windowHandle(); handle && isVisible())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

void TRunsWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void TRunsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == ReachKey && owner) {
        owner->activateWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TRunsWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !reached && owner) {
        // Activated by the window system, not by the user: the keyboard
        // goes back where it was.
        owner->activateWindow();
    } else if (event->type() == QEvent::WindowDeactivate) {
        reached = false;
        AcceptFocus(false);
    }
    return QWidget::event(event);
}

bool TRunsWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == owner) {
        if (type == QEvent::FontChange || type == QEvent::PaletteChange)
            TakeOwnersLook();
        else if (type == QEvent::KeyPress
                 && static_cast<QKeyEvent *>(event)->key() == ReachKey
                 && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            Reach();
            return true;
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || reached || !owner)
        return false;
    // A key the user did not aim here: the owner's, where the user is.
    if (type != QEvent::ShortcutOverride) {
        QWidget *target = owner->focusWidget() ? owner->focusWidget() : owner.data();
        const auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                       key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(target, &copy);
        owner->activateWindow();
    }
    return true;
}

void TRunsWindow::TakeOwnersLook()
{
    if (const QWidget *main = owner.data()) {
        setFont(main->font());
        setPalette(main->palette());
    }
}
