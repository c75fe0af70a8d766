#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

// One run of the converter on one input path. It starts the converter with
// an argument vector (never through a shell), lets the event loop go on while
// it works, and reports once, with the message for the user: success only
// when the converter exited normally with status 0; otherwise its last line
// on standard error, or why it ended or could not be started. While any run
// is under way the application shows a busy cursor.
class ConverterRun : public QObject {
    Q_OBJECT
public:
    // Looks for the converter in programFolder, then on searchPath (see
    // FindConverter) and starts it; the run reports even when that fails.
    static ConverterRun *Start(const QString &inputPath, const QString &programFolder,
                               const QString &searchPath);

Q_SIGNALS:
    void Finished(const QString &message);

private:
    ConverterRun() = default;
    void Begin(const QString &inputPath, const QString &programFolder,
               const QString &searchPath);
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void KeepErrorTail();
    void Report(bool succeeded, const QString &reason);

    QProcess process;
    QByteArray errorTail;
    bool busy = false;
    bool reported = false;
};
