#include "runs/RunBar.h"

#include "platform/Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include <cmath>

namespace {

// The bar's steps: a tenth of a percent.
constexpr int Steps = 1000;
// The busy block: a fifth of the bar, moving a tenth of it a step.
constexpr int BusyStepMs = 250;
constexpr int BusyPositions = 9;
// What a bar needs against its groove to be seen.
constexpr double BarContrast = 3.0;

// A bar without Qt's value interface, which would offer screen readers
// Increase and Decrease that do nothing: its name and the share in its
// value text, and, while busy, the indeterminate state.
class BarInterface : public QAccessibleWidget {
public:
    explicit BarInterface(TRunBar *bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *bar = static_cast<const TRunBar *>(widget());
        state.busy = bar->Busy();
        state.checkStateMixed = bar->Busy();   // AT-SPI's "indeterminate"
        state.focusable = false;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        const auto *bar = static_cast<const TRunBar *>(widget());
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return bar->Busy() ? QStringLiteral("busy")
                               : QStringLiteral("%1 %").arg(bar->value() * 100 / Steps);
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *InterfaceFor(const QString &, QObject *object)
{
    auto *bar = qobject_cast<TRunBar *>(object);
    return bar ? new BarInterface(bar) : nullptr;
}

} // namespace

TRunBar::TRunBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, Steps);
    setValue(0);
    setTextVisible(false);
    setAccessibleName(QStringLiteral("Conversion progress"));
    stepper.setInterval(BusyStepMs);
    connect(&stepper, &QTimer::timeout, this, [this] {
        step = (step + 1) % BusyPositions;
        update();
    });
    stepper.start();
    KeepReadable();
}

void TRunBar::InstallAccessibility()
{
    static const bool done = (QAccessible::installFactory(InterfaceFor), true);
    (void)done;
}

void TRunBar::ShowShare(double share)
{
    if (busy) {
        busy = false;
        stepper.stop();
    }
    setValue(int(std::lround(share * Steps)));
}

void TRunBar::changeEvent(QEvent *event)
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

void TRunBar::paintEvent(QPaintEvent *event)
{
    if (!busy) {
        QProgressBar::paintEvent(event);
        return;
    }
    // The groove as the style draws it, then a block of the bar's colour.
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    const int block = inside.width() / 5;
    const int x = inside.left() + (inside.width() - block) * step / (BusyPositions - 1);
    painter.fillRect(QRect(x, inside.top(), block, inside.height()),
                     palette().color(QPalette::Highlight));
}
