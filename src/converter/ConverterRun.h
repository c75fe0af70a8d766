#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ProgressChannel;
class ProgressFigures;

// One run of the converter on one input path. It starts the converter with
// an argument vector (never through a shell), lets the event loop go on while
// it works, and reports once, with the message for the user: success only
// when the converter exited normally with status 0; otherwise its last line
// on standard error, or why it ended or could not be started. Either message
// names the input, a success its output too. A success carries what the
// converter reported on its side channel (ProgressChannel): the report
// figures and its warnings, or, from a converter that does not speak the
// channel, what it wrote to standard error. The converter ends with the
// window program, however that ends (ChildLifetime.h).
class ConverterRun : public QObject {
    Q_OBJECT
public:
    // Looks for the converter in programFolder, then on searchPath (see
    // FindConverter) and starts it; the run reports even when that fails.
    static ConverterRun* Start(const QString& inputPath, const QString& programFolder, const QString& searchPath);

    // The input path as given, and as the user is shown it: absolute, as
    // the converter resolves it, with the system's separators.
    QString InputPath() const { return inputPath; }
    QString InputShown() const { return inputShown; }
    // The figures the converter told so far, and the time left in words.
    const ProgressFigures& Figures() const;
    QString TimeLeft() const;

    // Stops the run: the converter is asked to end (SIGTERM), which makes it
    // remove its temporary file and leave an existing output as it was. The
    // run then reports Cancelled rather than Finished, unless the converter
    // had completed the output already. A converter that has not ended a few
    // seconds later is killed.
    void Cancel();
    // Whether the run has been asked to stop and has not reported yet.
    bool Stopping() const { return cancelled && !reported; }
    // How long a cancelled converter may take to end before it is killed;
    // ours ends within half a second.
    static constexpr int EndingGraceMs = 5000;

Q_SIGNALS:
    // The figures changed (at most ten times a second).
    void Progressed();
    void Finished(const QString& message);
    void Cancelled();

private:
    ConverterRun() = default;
    void Begin(const QString& inputPath, const QString& programFolder, const QString& searchPath);
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void KeepErrorTail();
    void Report(bool succeeded, const QString& reason);
    // Marks the run as told, once; false when it was told already.
    bool Conclude();
    void ReportCancelled();
    QStringList Details() const;

    QProcess process;
    ProgressChannel* channel = nullptr;
    QString inputPath;
    QString inputShown;  // absolute, as the converter resolves it
    QByteArray errorTail;
    bool errorTailCut = false;  // its first line may be a piece
    bool reported = false;
    bool cancelled = false;
};
