#include "platform/Form.h"

#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/Contrast.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Placement.h"
#include "platform/Resources.h"
#include "platform/WindowFrame.h"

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
    frame = new TWindowFrame(this, WindowFrame::TKeep::OuterSize);
    frame->SetNeeded(ControlExtent());
    frame->ResizeOuter(OpeningSize());
    ApplyPlacement();
    setWindowIcon(QIcon(QString::fromLatin1(MainIconPath)));
    frame->Foresee();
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
        // A picture grows with the controls, as their text does.
        if (auto *image = qobject_cast<TImage *>(control))
            image->SetScale(qreal(textHeight) / Geometry::DesignTextHeight);
        reach = reach.united(control->geometry());
    }
    canvas->resize(reach.right() + 1, reach.bottom() + 1);
}

void TForm::ApplyColor()
{
    // From the application's palette, as at creation, never from what the
    // window has come to: a theme change hands the window its new colours
    // in more than one step, and would leave it part old, part new.
    const QString color = property("Color").toString();
    QPalette look = QApplication::palette(this);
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
    if (!left.isValid() || !top.isValid())
        return;
    // The outer frame's top-left corner, unless the window, grown with its
    // text, would not lie wholly on the screen there.
    const QPoint designed(left.toInt(), top.toInt());
    frame->PlaceBy([designed](QSize outer) {
        return Placement::OnScreen(Placement::Areas(), QRect(designed, outer));
    });
}

void TForm::PlaceForShow()
{
    if (position != TPosition::poScreenCenter || !frame)
        return;
    const QRect activeRect = QApplication::activeWindow() != this
                                 ? TWindowFrame::ActiveWindowRect()
                                 : QRect();
    const QList<QRect> monitors = Placement::Monitors();
    // Where it was left, by its outer rectangle as this form last saw it,
    // never as Qt converts it for a hidden window.
    const QRect lastLeft = shownBefore ? frame->OuterRect() : QRect();
    frame->PlaceBy([monitors, activeRect, lastLeft](QSize outer) {
        const QPoint place = lastLeft.isValid()
                                 ? Placement::LaterShowPosition(monitors, activeRect,
                                                                QRect(lastLeft.topLeft(), outer))
                                 : Placement::FirstShowPosition(monitors, activeRect, outer);
        return Placement::OnScreen(Placement::Areas(), QRect(place, outer));
    });
    shownBefore = true;
}

void TForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The desktop's palette or theme changed (a dark theme, say): the window
    // colour follows its button colour, and the controls' own text colours
    // stay readable on it. Setting it changes the palette once more, to the
    // same colours, which ends there.
    const QEvent::Type type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ThemeChange
         || type == QEvent::StyleChange)
        && canvas)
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
    // The native window may be new at every show, so the hook is set here
    // (never twice). The screen changes in the middle of a move, whose new
    // geometry is still to be applied; the window is rescaled after that.
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm::FollowScreen,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    FollowScreen();
    if (frame)
        frame->Prepare();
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
    frame->SetNeeded(ControlExtent());
    QSize scaled = Geometry::Rescale(client, before, textHeight);
    if (client.width() >= extent.width())
        scaled.setWidth(std::max(scaled.width(), ControlExtent().width()));
    if (client.height() >= extent.height())
        scaled.setHeight(std::max(scaled.height(), ControlExtent().height()));
    frame->ResizeClient(scaled);
}
