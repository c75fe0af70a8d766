#include "runs/RunRow.h"

#include "runs/RunBar.h"
#include "converter/ConverterRun.h"
#include "converter/Outcome.h"
#include "converter/ProgressFigures.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The widths, in average characters: the name, and the share with the time
// left ("100 %, about 59 min 59 s left").
constexpr int NameChars = 24;
constexpr int TimeLeftChars = 30;
constexpr int BarChars = 16;
constexpr int TickMs = 1000;

}  // namespace

TRunRow::TRunRow(ConverterRun* watched, QWidget* parent)
    : QWidget(parent),
      run(watched),
      name(new QLabel(this)),
      bar(new TRunBar(this)),
      timeLeft(new QLabel(this)),
      cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      grid(new QGridLayout(this))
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
    connect(cancel, &QPushButton::clicked, this, &TRunRow::Stop);
    // Named for its file, so a screen reader tells one row from another.
    setAccessibleName(fileName);

    grid->setContentsMargins(0, 0, 0, 0);
    SetNarrow(false);

    connect(run, &ConverterRun::Progressed, this, &TRunRow::Refresh);
    connect(&ticker, &QTimer::timeout, this, &TRunRow::Refresh);
    ticker.start(TickMs);
    Refresh();
}

void TRunRow::Refresh()
{
    const ConverterRun* current = run.data();
    if (!current)
        return;
    const ProgressFigures& figures = current->Figures();
    const QString left = current->TimeLeft();
    const QString words =
        left == QLatin1String("unknown") ? QStringLiteral("time left unknown") : left + QLatin1String(" left");
    if (current->Stopping()) {
        // Asked to end: nothing more to count, nothing more to cancel, however
        // long the converter takes.
        ticker.stop();
        if (cancel->hasFocus())
            Q_EMIT LeavingFocus();
        cancel->setEnabled(false);
        timeLeft->setText(QStringLiteral("Stopping…"));
        return;
    }
    if (!figures.Known()) {
        timeLeft->setText(QStringLiteral("Working, %1").arg(words));
        return;
    }
    // One figure for the bar and the words.
    const int percent = int(std::floor(figures.Shown() * 100));
    bar->ShowPercent(percent);
    timeLeft->setText(QStringLiteral("%1 %, %2").arg(percent).arg(words));
}

void TRunRow::Stop()
{
    if (run)
        run->Cancel();
}

int TRunRow::WideWidth() const
{
    return name->width() + bar->width() + timeLeft->width() + cancel->sizeHint().width() +
           3 * std::max(0, grid->horizontalSpacing());
}

void TRunRow::SetNarrow(bool narrow)
{
    // Wide: name, bar, words and Cancel side by side. Narrow: the name
    // above the bar, the words and Cancel below it.
    for (QWidget* part : {static_cast<QWidget*>(name), static_cast<QWidget*>(bar), static_cast<QWidget*>(timeLeft),
                          static_cast<QWidget*>(cancel)})
        grid->removeWidget(part);
    if (narrow) {
        grid->addWidget(name, 0, 0, 1, 2, Qt::AlignLeft);
        grid->addWidget(bar, 1, 0, 1, 2, Qt::AlignLeft);
        grid->addWidget(timeLeft, 2, 0);
        grid->addWidget(cancel, 2, 1);
    } else {
        grid->addWidget(name, 0, 0);
        grid->addWidget(bar, 0, 1);
        grid->addWidget(timeLeft, 0, 2);
        grid->addWidget(cancel, 0, 3);
    }
    grid->activate();
}

void TRunRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool onCancel = cancel->hasFocus() && (key == Qt::Key_Return || key == Qt::Key_Enter);
    if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Escape || onCancel)) {
        Stop();
        return;
    }
    QWidget::keyPressEvent(event);
}
