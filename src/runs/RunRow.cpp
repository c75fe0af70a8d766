#include "runs/RunRow.h"

#include "runs/RunBar.h"
#include "converter/ConverterRun.h"
#include "converter/Outcome.h"
#include "converter/ProgressFigures.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// The widths, in average characters: the name, and the share with the time
// left ("100 %, about 59 min 59 s left").
constexpr int NameChars = 24;
constexpr int TimeLeftChars = 30;
constexpr int BarChars = 16;
constexpr int TickMs = 1000;

} // namespace

TRunRow::TRunRow(ConverterRun *watched, QWidget *parent)
    : QWidget(parent), run(watched), name(new QLabel(this)), bar(new TRunBar(this)),
      timeLeft(new QLabel(this)), cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    // From the run given, not the guarded pointer, which may be null to
    // the compiler's eye.
    const QString path = SafeText(watched->InputShown());
    QString fileName = QFileInfo(watched->InputPath()).fileName();
    if (fileName.isEmpty())
        fileName = watched->InputPath();
    fileName = SafeText(fileName);
    const int average = fontMetrics().averageCharWidth();
    name->setTextFormat(Qt::PlainText);
    name->setFixedWidth(NameChars * average);
    name->setText(fontMetrics().elidedText(fileName, Qt::ElideMiddle, NameChars * average));
    // The whole path once for a screen reader: as the label's name, not
    // again as its description (which would be the tool tip).
    name->setAccessibleName(path);
    name->setAccessibleDescription(QStringLiteral("Input file"));
    name->setToolTip(path);
    bar->setFixedWidth(BarChars * average);
    timeLeft->setTextFormat(Qt::PlainText);
    timeLeft->setObjectName(QStringLiteral("timeLeft"));
    timeLeft->setFixedWidth(TimeLeftChars * average);
    // Reached with Tab or F6, never by a click, so a click on Cancel leaves
    // the keyboard where it was; Enter on it does not stop the run by
    // accident of a default button.
    cancel->setFocusPolicy(Qt::TabFocus);
    cancel->setAutoDefault(false);
    cancel->setAccessibleDescription(QStringLiteral("Stops converting %1").arg(fileName));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (run)
            run->Cancel();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(name);
    layout->addWidget(bar);
    layout->addWidget(timeLeft);
    layout->addWidget(cancel);

    connect(run, &ConverterRun::Progressed, this, &TRunRow::Refresh);
    connect(&ticker, &QTimer::timeout, this, &TRunRow::Refresh);
    ticker.start(TickMs);
    Refresh();
}

void TRunRow::Refresh()
{
    if (!run)
        return;
    const ProgressFigures &figures = run->Figures();
    const QString left = run->TimeLeft();
    const QString words = left == QLatin1String("unknown") ? QStringLiteral("time left unknown")
                                                            : left + QLatin1String(" left");
    if (!figures.Known()) {
        timeLeft->setText(QStringLiteral("Working, %1").arg(words));
        return;
    }
    bar->ShowShare(figures.Shown());
    timeLeft->setText(QStringLiteral("%1 %, %2")
                          .arg(int(std::floor(figures.Shown() * 100)))
                          .arg(words));
}

void TRunRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (run)
            run->Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}
