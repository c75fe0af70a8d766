#include "converter/ConverterRun.h"

#include "converter/ChildLifetime.h"
#include "converter/CommandLine.h"
#include "converter/FindConverter.h"
#include "converter/Outcome.h"
#include "converter/ProgressChannel.h"
#include "contract/Names.h"

#include <QDir>
#include <QTimer>

namespace {

// Enough of standard error to hold its last lines; a chatty converter
// cannot make the window program grow.
constexpr qsizetype ErrorTailBytes = 4096;
// What is left on the side channel once the converter has ended: at most
// its pipe's content, unless something it started writes on.
constexpr qsizetype LeftOnChannel = 1024 * 1024;

}  // namespace

ConverterRun* ConverterRun::Start(const QString& inputPath, const QString& programFolder, const QString& searchPath)
{
    auto* run = new ConverterRun;
    run->Begin(inputPath, programFolder, searchPath);
    return run;
}

void ConverterRun::Begin(const QString& path, const QString& programFolder, const QString& searchPath)
{
    inputPath = path;
    inputShown = QDir::toNativeSeparators(QDir::current().absoluteFilePath(path));
    const QString converter = FindConverter(programFolder, searchPath);
    if (converter.isEmpty()) {
        // Reported from the event loop, like every other outcome, so the
        // caller always gets the signal after Start has returned.
        const QString reason = QStringLiteral("%1 was found neither in %2 nor on PATH.")
                                   .arg(QLatin1String(ConverterName), QDir::toNativeSeparators(programFolder));
        QTimer::singleShot(0, this, [this, reason] { Report(false, reason); });
        return;
    }

    connect(&process, &QProcess::finished, this, &ConverterRun::OnFinished);
    connect(&process, &QProcess::errorOccurred, this, &ConverterRun::OnError);
    connect(&process, &QProcess::readyReadStandardError, this, &ConverterRun::KeepErrorTail);
    // A console program: nothing to read from, nothing of its chatter kept
    // but the reason it gives on standard error.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProgram(converter);
    process.setArguments(ConverterArguments(inputPath));
    channel = new ProgressChannel(this);
    connect(channel, &ProgressChannel::Progressed, this, &ConverterRun::Progressed);
    channel->Prepare(process);
    EndWithThisProgram(process);
    process.start(QIODevice::ReadOnly);
    channel->Started();
}

void ConverterRun::Cancel()
{
    if (cancelled || reported)
        return;
    cancelled = true;
    Q_EMIT Progressed();  // now stopping
    if (process.state() == QProcess::NotRunning) {
        // Not started yet, or never will be: nothing to stop, nothing to tell.
        QTimer::singleShot(0, this, &ConverterRun::ReportCancelled);
        return;
    }
    process.terminate();
    // Precise, so runs cancelled together are killed together.
    QTimer::singleShot(EndingGraceMs, Qt::PreciseTimer, this, [this] { process.kill(); });
}

const ProgressFigures& ConverterRun::Figures() const
{
    static const ProgressFigures none;
    return channel ? channel->Figures() : none;
}

QString ConverterRun::TimeLeft() const
{
    return channel ? channel->Figures().TimeLeft(channel->Now()) : QStringLiteral("unknown");
}

void ConverterRun::KeepErrorTail()
{
    errorTail += process.readAllStandardError();
    if (errorTail.size() > ErrorTailBytes) {
        errorTail.remove(0, errorTail.size() - ErrorTailBytes);
        errorTailCut = true;
    }
}

void ConverterRun::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    KeepErrorTail();
    if (channel)
        channel->ReadWaiting(LeftOnChannel);
    if (status == QProcess::NormalExit && exitCode == 0) {
        Report(true, {});
        return;
    }
    QString reason = LastLine(errorTail);
    if (reason.isEmpty()) {
        reason = status == QProcess::CrashExit
                     ? QStringLiteral("%1 stopped unexpectedly.").arg(QLatin1String(ConverterName))
                     : QStringLiteral("%1 ended with exit status %2.").arg(QLatin1String(ConverterName)).arg(exitCode);
    }
    Report(false, reason);
}

void ConverterRun::OnError(QProcess::ProcessError error)
{
    // A crash or a failed read also ends in finished(); only a converter that
    // never ran ends here.
    if (error == QProcess::FailedToStart)
        Report(false, QStringLiteral("%1 could not be started: %2")
                          .arg(QDir::toNativeSeparators(process.program()), process.errorString()));
}

void ConverterRun::Report(bool succeeded, const QString& reason)
{
    // A cancelled run that failed ended as asked; one that completed before
    // the request arrived is told as done, for its output is there.
    if (cancelled && !succeeded) {
        ReportCancelled();
        return;
    }
    if (!Conclude())
        return;
    Q_EMIT Finished(succeeded ? WithFiles(CompletionMessage(Details()), inputShown,
                                          inputShown + QLatin1String(tonvelk::kOutputSuffix))
                              : WithFiles(ConversionMessage(false, reason), inputShown, {}));
}

void ConverterRun::ReportCancelled()
{
    if (Conclude())
        Q_EMIT Cancelled();
}

bool ConverterRun::Conclude()
{
    if (reported)
        return false;
    reported = true;
    return true;
}

QStringList ConverterRun::Details() const
{
    if (channel && channel->Heard()) {
        QStringList details = channel->Warnings();
        if (!channel->Report().isEmpty())
            details.prepend(channel->Report());
        return details;
    }
    // A converter without the channel: its warnings are what it wrote to
    // standard error. A line the kept tail cut into is left out.
    QList<QByteArray> lines = errorTail.split('\n');
    if (errorTailCut)
        lines.removeFirst();
    QStringList details;
    for (const QByteArray& line : std::as_const(lines)) {
        if (!line.trimmed().isEmpty())
            details.append(QString::fromLocal8Bit(line.trimmed()));
    }
    return details;
}
