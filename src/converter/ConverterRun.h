#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ProgressChannel;

// One run of the converter on one input path. It starts the converter with
// an argument vector (never through a shell), lets the event loop go on while
// it works, and reports once, with the message for the user: success only
// when the converter exited normally with status 0; otherwise its last line
// on standard error, or why it ended or could not be started. A success
// carries what the converter reported on its side channel (ProgressChannel):
// the report figures and its warnings, or, from a converter that does not
// speak the channel, what it wrote to standard error. While any run is under
// way the application shows a busy cursor.
class ConverterRun : public QObject {
    Q_OBJECT
public:
    // Looks for the converter in programFolder, then on searchPath (see
    // FindConverter) and starts it; the run reports even when that fails.
    static ConverterRun *Start(const QString &inputPath, const QString &programFolder,
                               const QString &searchPath);

    // Stops the run: the converter is asked to end (SIGTERM), which makes it
    // remove its temporary file and leave an existing output as it was. The
    // run then reports Cancelled rather than Finished, unless the converter
    // had completed the output already. A converter that has not ended a few
    // seconds later is killed.
    void Cancel();
    // Cancel, and returns once the converter has ended.
    void Stop();

Q_SIGNALS:
    // The share of the work done, 0 to 1, as the converter tells it.
    void Progressed(double share);
    void Finished(const QString &message);
    void Cancelled();

private:
    ConverterRun() = default;
    void Begin(const QString &inputPath, const QString &programFolder,
               const QString &searchPath);
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void KeepErrorTail();
    void Report(bool succeeded, const QString &reason);
    // Marks the run as told, once; false when it was told already.
    bool Conclude();
    void ReportCancelled();
    QStringList Details() const;

    QProcess process;
    ProgressChannel *channel = nullptr;
    QByteArray errorTail;
    bool errorTailCut = false;   // its first line may be a piece
    bool busy = false;
    bool reported = false;
    bool cancelled = false;
};
