#include "runs/RunBar.h"

#include "platform/Contrast.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <utility>

namespace {

// The busy block: a fifth of the bar, moving a tenth of it a step.
constexpr int BusyStepMs = 250;
constexpr int BusyPositions = 9;
// What a bar needs against its groove to be seen.
constexpr double BarContrast = 3.0;

// The bar as screen readers know a progress bar: its value (the percent,
// from 0 to 100; none told while it is busy), the share in its description
// too, and, while busy, the indeterminate state. Qt's own progress bar
// interface would tell the steps of the bar's range instead. A progress bar
// is not set by its user: a value given is ignored.
class BarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BarInterface(TRunBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = Bar()->Busy();
        state.checkStateMixed = Bar()->Busy();  // AT-SPI's "indeterminate"
        state.focusable = false;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return Bar()->Busy() ? QStringLiteral("busy") : QStringLiteral("%1 %").arg(Bar()->value());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Bar()->value(); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TRunBar* Bar() const { return static_cast<const TRunBar*>(widget()); }
};

QAccessibleInterface* InterfaceFor(const QString&, QObject* object)
{
    auto* bar = qobject_cast<TRunBar*>(object);
    return bar ? new BarInterface(bar) : nullptr;
}

}  // namespace

TRunBar::TRunBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setAccessibleName(QStringLiteral("Conversion progress"));
    stepper.setInterval(BusyStepMs);
    connect(&stepper, &QTimer::timeout, this, [this] {
        step = (step + 1) % BusyPositions;
        update();
    });
    stepper.start();
    teller.setSingleShot(true);
    teller.setInterval(TellEveryMs);
    connect(&teller, &QTimer::timeout, this, [this] {
        if (untold)
            TellValue();
    });
    KeepReadable();
}

void TRunBar::InstallAccessibility()
{
    static const bool done = (QAccessible::installFactory(InterfaceFor), true);
    (void)done;
}

void TRunBar::ShowPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    const bool wasBusy = std::exchange(busy, false);
    if (!wasBusy && percent == value())
        return;
    stepper.stop();
    // QProgressBar repaints only for a change of some pixels' worth: drawn
    // now, so the bar and the words never differ.
    setValue(percent);
    update();
    if (wasBusy) {
        QAccessible::State changed;
        changed.busy = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    untold = true;
    if (!teller.isActive())
        TellValue();
}

void TRunBar::TellValue()
{
    untold = false;
    QAccessibleValueChangeEvent event(this, value());
    QAccessible::updateAccessibility(&event);
    teller.start();
}

void TRunBar::changeEvent(QEvent* event)
{
    QProgressBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        KeepReadable();
}

void TRunBar::KeepReadable()
{
    if (adjusting)
        return;
    // Only the bar's colour is the bar's own, made from the colour the
    // window's palette gives; every other colour follows the window, so a
    // new theme is taken whole.
    const QPalette window = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const QColor wanted = window.color(QPalette::Highlight);
    const QColor bar = Contrast::ReadableOn(wanted, window.color(QPalette::Base), BarContrast);
    QPalette own;
    if (bar != wanted)
        own.setColor(QPalette::Highlight, bar);
    adjusting = true;
    setPalette(own);
    adjusting = false;
}

QRect TRunBar::Filled() const
{
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    if (busy) {
        const int block = inside.width() / 5;
        const int x = inside.left() + (inside.width() - block) * step / (BusyPositions - 1);
        return {x, inside.top(), block, inside.height()};
    }
    return {inside.topLeft(), QSize(inside.width() * value() / 100, inside.height())};
}

void TRunBar::paintEvent(QPaintEvent*)
{
    // The groove as the style draws it, then the block or the share in the
    // bar's colour: the style's own bar would round the share to its
    // chunks, or animate.
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    painter.fillRect(Filled(), palette().color(QPalette::Highlight));
}
