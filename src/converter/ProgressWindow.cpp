#include "converter/ProgressWindow.h"

#include "contract/TimeLeft.h"
#include "converter/ConverterRun.h"
#include "converter/InWords.h"
#include "converter/Outcome.h"
#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A conversion that takes longer than this gets a window.
constexpr int ShowAfterMs = 500;
// The widest the input's path shows, in average characters.
constexpr int PathChars = 60;
// The bar's steps: a tenth of a percent.
constexpr int Steps = 1000;

QString TimeLeftText(const QString &words)
{
    return QStringLiteral("Time left: %1").arg(words);
}

} // namespace

ProgressWindow::ProgressWindow(ConverterRun *watched, const QString &inputPath, QWidget *owner)
    : QDialog(owner), run(watched), bar(new QProgressBar(this)),
      timeLeft(new QLabel(TimeLeftText(QStringLiteral("unknown")), this))
{
    // Never the window that keeps the program going.
    setAttribute(Qt::WA_QuitOnClose, false);
    QString name = QFileInfo(inputPath).fileName();
    if (name.isEmpty())
        name = inputPath;
    setWindowTitle(QStringLiteral("Converting %1").arg(SafeText(name)));

    // A deep folder's path is shortened in the middle on the screen, so the
    // window stays small; a screen reader and the tool tip give it whole.
    const QString fullPath = SafeText(QDir::toNativeSeparators(inputPath));
    auto *path = new QLabel(this);
    path->setTextFormat(Qt::PlainText);
    path->setText(path->fontMetrics().elidedText(
        fullPath, Qt::ElideMiddle, PathChars * path->fontMetrics().averageCharWidth()));
    path->setAccessibleName(fullPath);
    path->setToolTip(fullPath);
    timeLeft->setTextFormat(Qt::PlainText);
    timeLeft->setObjectName(QStringLiteral("timeLeft"));
    // A busy bar until the converter tells how far it is.
    bar->setRange(0, 0);
    bar->setMinimumWidth(300);
    bar->setAccessibleName(QStringLiteral("Conversion progress"));
    // Cancel at the right, as in the platform's own boxes. Enter does not
    // stop a long conversion by accident; Space on the focused button, Esc
    // and a click do.
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(path);
    layout->addWidget(bar);
    layout->addWidget(timeLeft);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(run, &ConverterRun::Progressed, this, &ProgressWindow::ShowProgress);
    connect(run, &ConverterRun::Finished, this, &ProgressWindow::Finish);
    connect(run, &ConverterRun::Cancelled, this, &ProgressWindow::Finish);
    frame = new TWindowFrame(this, WindowFrame::TKeep::ClientSize);
    frame->Foresee();
    QTimer::singleShot(ShowAfterMs, this, [this] {
        if (run)
            ShowPlaced();
    });
}

void ProgressWindow::ShowPlaced()
{
    // Centred on the owner's screen like the other dialogs, each later one a
    // title bar's height down and right of those already showing, so none
    // hides another; always wholly on that screen.
    int showing = 0;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        const auto *other = qobject_cast<const ProgressWindow *>(window);
        showing += other && other != this && other->isVisible();
    }
    const int step = 2 * fontMetrics().height() * (showing % 8);
    const QWidget *owner = parentWidget();
    const Placement::TArea area = Placement::AreaOf(
        owner ? TWindowFrame::OuterRectOf(owner) : Placement::Monitors().value(0));
    adjustSize();
    frame->PlaceBy([area, step](QSize outer) {
        const QPoint centred = Placement::DialogPosition(area.rect, outer);
        return Placement::OnScreen(area, QRect(centred + QPoint(step, step), outer));
    });
    frame->Prepare();
    show();
}

QString ProgressWindow::TimeLeft(double firstShare, double share, qint64 elapsedMs)
{
    const auto left = tonvelk::TimeLeft(firstShare, share, std::chrono::milliseconds(elapsedMs));
    if (!left)
        return QStringLiteral("unknown");
    return QStringLiteral("about %1").arg(DurationInWords(double(left->count()), 0));
}

void ProgressWindow::ShowProgress(double share)
{
    if (!clock.isValid()) {
        clock.start();
        firstShare = share;
        bar->setRange(0, Steps);
    }
    bar->setValue(int(std::lround(share * Steps)));
    timeLeft->setText(TimeLeftText(TimeLeft(firstShare, share, clock.elapsed())));
}

void ProgressWindow::reject()
{
    if (run)
        run->Cancel();
    Finish();
}

void ProgressWindow::Finish()
{
    // Hidden rather than closed: closing a dialog asks reject() again.
    run = nullptr;
    hide();
    deleteLater();   // also when it never showed
}
