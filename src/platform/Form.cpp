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

void TForm::FinishForm()
{
    InstallAccessibility();
    designedSize = size();
    ApplyFont();
    MoveControlsOntoCanvas();
    ApplyColor();
    resize(designedSize);
    ApplyPlacement();
    setWindowIcon(QIcon(QString::fromLatin1(MainIconPath)));
}

void TForm::ApplyFont()
{
    // The description gives the font in points; the window uses the pixel
    // height those points have on this screen (8 pt at 96 dpi is 11 px), so
    // the text height the controls are scaled by is the one really drawn.
    QFont windowFont = font();
    if (windowFont.pointSize() > 0) {
        windowFont.setPixelSize(Geometry::FontPixelSize(windowFont.pointSize(), logicalDpiY()));
        setFont(windowFont);
    }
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

// A control's own text colour in its description.
constexpr char DesignTextColor[] = "DesignTextColor";

} // namespace

void TForm::MoveControlsOntoCanvas()
{
    const int textHeight = QFontMetrics(font()).height();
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

    QRect reach(0, 0, 0, 0);
    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        const QRect scaled = Geometry::ScaleDesignRect(control->geometry(), textHeight);
        if (control->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            control->setProperty(DesignTextColor, control->palette().color(QPalette::WindowText));
        control->setParent(canvas);
        control->setGeometry(scaled);
        if (auto *label = qobject_cast<QLabel *>(control))
            SizeLabelToCaption(label);
        control->show();
        reach = reach.united(control->geometry());
    }
    canvas->resize(reach.right() + 1, reach.bottom() + 1);
    scroller->setGeometry(rect());
    scroller->show();

    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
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
    // The first show uses the stored outer size: the frame may not be known
    // before the window is first mapped, and the form keeps the outer size
    // anyway.
    move(shownBefore ? Placement::LaterShowPosition(Placement::Monitors(), activeRect,
                                                    frameGeometry())
                     : Placement::FirstShowPosition(Placement::Monitors(), activeRect,
                                                    designedSize));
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
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AccountForFrame();
}

void TForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    AccountForFrame();
}

void TForm::AccountForFrame()
{
    // The stored size is the outer size. The frame is known only once the
    // window system has framed the window (never, without a window manager),
    // so the client area is shrunk once, when it first shows up.
    if (frameAccounted || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    frameAccounted = true;
    resize(Geometry::ClientSizeForOuter(designedSize, frame));
}
