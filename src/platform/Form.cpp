#include "platform/Form.h"

#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/Contrast.h"
#include "platform/Geometry.h"
#include "platform/Placement.h"
#include "platform/Resources.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    InitResources();
    // Closing the main form ends the program even while other forms are
    // shown; closing any other form only hides it. That is Qt's own "quit
    // when the last window closes", with every form but the main one left
    // out of the count.
    auto *app = qobject_cast<TApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (!app->MainForm)
        app->MainForm = this;
    else
        setAttribute(Qt::WA_QuitOnClose, false);
}

QSize TForm::ControlExtent() const
{
    return canvas ? canvas->size() : QSize();
}

QSize TForm::OpeningSize() const
{
    return Geometry::ScaleDesignSize(designedSize, textHeight);
}

void TForm::FinishForm()
{
    InstallAccessibility();
    designedSize = size();
    designPointSize = font().pointSize();
    ApplyFont();
    MoveControlsOntoCanvas();
    ApplyColor();
    resize(Geometry::ClientSizeForOuter(OpeningSize(), {}, ControlExtent()));
    ApplyPlacement();
    setWindowIcon(QIcon(QString::fromLatin1(MainIconPath)));
}

void TForm::ApplyFont()
{
    // The description gives the font in points; the window uses the pixel
    // height those points have on this screen (8 pt at 96 dpi is 11 px), so
    // the text height the controls are scaled by is the one really drawn.
    if (designPointSize > 0) {
        QFont windowFont = font();
        windowFont.setPixelSize(Geometry::FontPixelSize(designPointSize, logicalDpiY()));
        setFont(windowFont);
    }
    textHeight = QFontMetrics(font()).height();
}

namespace {

// The controls in tab order, taken before they change parent so that order
// survives the move.
QList<QWidget *> TabChain(QWidget *window)
{
    QList<QWidget *> chain;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    return chain;
}

// Labels take the size of their captions at run time unless the description
// says AutoSize false; a wrapping label keeps its width and grows downwards.
void SizeLabelToCaption(QLabel *label)
{
    const QVariant autoSize = label->property("AutoSize");
    if (autoSize.isValid() && !autoSize.toBool())
        return;
    if (label->wordWrap())
        label->resize(label->width(), label->heightForWidth(label->width()));
    else
        label->resize(label->sizeHint());
}

// Each control keeps the geometry its description gives it, so that it can
// be scaled again for another text height.
constexpr char DesignGeometry[] = "DesignGeometry";
// ... and the text colour it gives it, if any.
constexpr char DesignTextColor[] = "DesignTextColor";

} // namespace

void TForm::MoveControlsOntoCanvas()
{
    const QList<QWidget *> chain = TabChain(this);
    const QList<QWidget *> controls = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);

    // The canvas keeps its size whatever the window's: controls never move
    // or stretch, and a window smaller than they need gets scroll bars. It is
    // in the window before the controls move onto it, so they keep the
    // window's font and colour.
    scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("TFormScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(false);
    scroller->viewport()->setAutoFillBackground(false);
    canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("TFormCanvas"));
    scroller->setWidget(canvas);

    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        control->setProperty(DesignGeometry, control->geometry());
        if (control->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            control->setProperty(DesignTextColor, control->palette().color(QPalette::WindowText));
        control->setParent(canvas);
        control->show();
    }
    LayOutControls();
    scroller->setGeometry(rect());
    scroller->show();

    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void TForm::LayOutControls()
{
    QRect reach(0, 0, 0, 0);
    const QList<QWidget *> controls = canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        control->setGeometry(
            Geometry::ScaleDesignRect(control->property(DesignGeometry).toRect(), textHeight));
        if (auto *label = qobject_cast<QLabel *>(control))
            SizeLabelToCaption(label);
        reach = reach.united(control->geometry());
    }
    canvas->resize(reach.right() + 1, reach.bottom() + 1);
}

void TForm::ApplyColor()
{
    const QString color = property("Color").toString();
    QPalette look = palette();
    const QPalette::ColorRole from = color == QLatin1String("clWindow") ? QPalette::Base
                                                                          : QPalette::Button;
    look.setColor(QPalette::Window, look.color(from));
    setPalette(look);
    setAutoFillBackground(true);
    KeepTextReadable();
}

void TForm::KeepTextReadable()
{
    // A text colour of the description's own (the About window's red web
    // address) was chosen against one window colour. On any other, light or
    // dark, it is made just dark or light enough to keep its contrast with
    // the window colour readable, in its own hue.
    const QList<QWidget *> controls = canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        const QVariant designed = control->property(DesignTextColor);
        if (!designed.isValid())
            continue;
        QPalette look = control->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            look.setColor(group, QPalette::WindowText,
                          Contrast::ReadableOn(designed.value<QColor>(),
                                               palette().color(group, QPalette::Window)));
        }
        control->setPalette(look);
    }
}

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
    if (left.isValid() && top.isValid())
        move(left.toInt(), top.toInt());   // the outer frame's top-left corner
}

void TForm::PlaceForShow()
{
    if (position != TPosition::poScreenCenter)
        return;
    const QWidget *active = QApplication::activeWindow();
    const QRect activeRect = active && active != this ? active->frameGeometry() : QRect();
    // The first show uses the outer size the window opens at (the stored
    // one, scaled with the controls): the frame may not be known before the
    // window is first mapped, and the form keeps the outer size anyway.
    move(shownBefore ? Placement::LaterShowPosition(Placement::Monitors(), activeRect,
                                                    frameGeometry())
                     : Placement::FirstShowPosition(Placement::Monitors(), activeRect,
                                                    OpeningSize()));
    shownBefore = true;
}

void TForm::BelongToMainForm()
{
    const auto *app = qobject_cast<TApplication *>(QCoreApplication::instance());
    QWidget *owner = app ? app->MainForm.data() : nullptr;
    if (!owner || owner == this || !owner->windowHandle())
        return;
    winId();   // makes sure the native window exists
    windowHandle()->setTransientParent(owner->windowHandle());
}

void TForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The desktop's palette changed (a dark theme, say): the window colour
    // follows its button colour. Setting it changes the palette once more,
    // to the same colours, which ends there.
    if (event->type() == QEvent::PaletteChange && canvas)
        ApplyColor();
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (scroller)
        scroller->setGeometry(rect());
    FollowFrame();
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window may be new at every show, so both hooks are set
    // here (neither is set twice). The screen changes in the middle of a
    // move, whose new geometry is still to be applied; the window is
    // rescaled after that. The frame may be known only once the window is
    // exposed (Wayland's decorations are made after this event), and nothing
    // else need tell the widget.
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm::FollowScreen,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    windowHandle()->installEventFilter(this);
    FollowScreen();
    FollowFrame();
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        FollowFrame();
    return QWidget::eventFilter(watched, event);
}

void TForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    FollowFrame();
}

void TForm::FollowFrame()
{
    // The frame is known only once the window system has framed the window:
    // on X11 when the window manager has reparented it, on Wayland when Qt
    // has made its decorations. When it changes, the client area changes the
    // other way, so the outer size stays, but never so far that the controls
    // no longer fit where they did. Nothing else resizes the window: a size
    // the user gave it stays. A hidden, maximised or full-screen window is
    // the window system's to size, and its frame (none while it is hidden)
    // says nothing about the next show.
    if (!windowHandle() || !canvas || !isVisible()
        || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull() || frame == accountedFrame)
        return;
    const QSize client = size();
    const QSize outer = client.grownBy(accountedFrame);
    const QSize extent = ControlExtent();
    const QSize needed(client.width() >= extent.width() ? extent.width() : 0,
                       client.height() >= extent.height() ? extent.height() : 0);
    accountedFrame = frame;
    resize(Geometry::ClientSizeForOuter(outer, frame, needed));
}

void TForm::FollowScreen()
{
    // On a screen of another pixel density, without Qt's own scaling, the
    // font takes another pixel size: controls and window scale with it.
    const int before = textHeight;
    ApplyFont();
    if (textHeight == before || !canvas)
        return;
    const QSize extent = ControlExtent();
    const QSize client = size();
    LayOutControls();
    QSize scaled = Geometry::Rescale(client, before, textHeight);
    if (client.width() >= extent.width())
        scaled.setWidth(std::max(scaled.width(), ControlExtent().width()));
    if (client.height() >= extent.height())
        scaled.setHeight(std::max(scaled.height(), ControlExtent().height()));
    resize(scaled);
}
