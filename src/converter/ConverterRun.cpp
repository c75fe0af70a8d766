#include "converter/ConverterRun.h"

#include "converter/CommandLine.h"
#include "converter/FindConverter.h"
#include "converter/Outcome.h"

#include <QDir>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Enough of standard error to hold its last lines; a chatty converter
// cannot make the window program grow.
constexpr qsizetype ErrorTailBytes = 4096;

} // namespace

ConverterRun *ConverterRun::Start(const QString &inputPath, const QString &programFolder,
                                  const QString &searchPath)
{
    auto *run = new ConverterRun;
    run->Begin(inputPath, programFolder, searchPath);
    return run;
}

void ConverterRun::Begin(const QString &inputPath, const QString &programFolder,
                         const QString &searchPath)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        busy = true;
    }

    const QString converter = FindConverter(programFolder, searchPath);
    if (converter.isEmpty()) {
        // Reported from the event loop, like every other outcome, so the
        // caller always gets the signal after Start has returned.
        const QString reason = QStringLiteral("%1 was found neither in %2 nor on PATH.")
                                   .arg(QLatin1String(ConverterName),
                                        QDir::toNativeSeparators(programFolder));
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
    process.start(QIODevice::ReadOnly);
}

void ConverterRun::KeepErrorTail()
{
    errorTail += process.readAllStandardError();
    if (errorTail.size() > ErrorTailBytes)
        errorTail.remove(0, errorTail.size() - ErrorTailBytes);
}

void ConverterRun::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    KeepErrorTail();
    if (status == QProcess::NormalExit && exitCode == 0) {
        Report(true, {});
        return;
    }
    QString reason = LastLine(errorTail);
    if (reason.isEmpty()) {
        reason = status == QProcess::CrashExit
                     ? QStringLiteral("%1 stopped unexpectedly.").arg(QLatin1String(ConverterName))
                     : QStringLiteral("%1 ended with exit status %2.")
                           .arg(QLatin1String(ConverterName))
                           .arg(exitCode);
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

void ConverterRun::Report(bool succeeded, const QString &reason)
{
    if (reported)
        return;
    reported = true;
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    Q_EMIT Finished(ConversionMessage(succeeded, reason));
}
