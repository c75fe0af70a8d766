#include "platform/Form.h"

#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/Contrast.h"
#include "platform/Resources.h"
#include "platform/WindowFrame.h"

#include <QIcon>
#include <QList>
#include <QResizeEvent>
#include <QScrollArea>

TForm::TForm(QWidget* parent) : QWidget(parent)
{
    InitResources();
    // Closing the main form ends the program even while other forms are
    // shown; closing any other form only hides it. That is Qt's own "quit
    // when the last window closes", with every form but the main one left
    // out of the count.
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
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

namespace {

// The controls in tab order, taken before they change parent so that order
// survives the move.
QList<QWidget*> TabChain(QWidget* window)
{
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    return chain;
}

}  // namespace

void TForm::MoveControlsOntoCanvas()
{
    const QList<QWidget*> chain = TabChain(this);
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);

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

    for (QWidget* control : controls) {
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

void TForm::ApplyColor()
{
    // From the application's palette, as at creation, never from what the
    // window has come to: a theme change hands the window its new colours
    // in more than one step, and would leave it part old, part new.
    const QString color = property("Color").toString();
    QPalette look = QApplication::palette(this);
    const QPalette::ColorRole from = color == QLatin1String("clWindow") ? QPalette::Base : QPalette::Button;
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
    const QList<QWidget*> controls = canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QVariant designed = control->property(DesignTextColor);
        if (!designed.isValid())
            continue;
        QPalette look = control->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            look.setColor(group, QPalette::WindowText,
                          Contrast::ReadableOn(designed.value<QColor>(), palette().color(group, QPalette::Window)));
        }
        control->setPalette(look);
    }
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The desktop's palette or theme changed (a dark theme, say): the window
    // colour follows its button colour, and the controls' own text colours
    // stay readable on it. Setting it changes the palette once more, to the
    // same colours, which ends there.
    const QEvent::Type type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ThemeChange || type == QEvent::StyleChange) && canvas)
        ApplyColor();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scroller)
        scroller->setGeometry(rect());
}
