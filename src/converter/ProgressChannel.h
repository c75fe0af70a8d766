#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class SidePipe;

// The converter's side channel: a pipe whose write end the converter
// inherits (see SidePipe: descriptor 3 on Linux, a handle on Windows), named
// in its environment by TONVELK_PROGRESS_FD, so its command line stays the
// two paths. The
// converter writes one line at a time:
//   progress F               share of the work done, 0 to 1
//   warning TEXT             a warning of a successful run
//   report SECONDS BYTES SNR what came out, after a successful run
// Other lines are ignored, so a newer converter can say more. A converter
// that knows nothing of the channel just leaves it silent.
class ProgressChannel : public QObject {
    Q_OBJECT
public:
    explicit ProgressChannel(QObject *parent = nullptr);
    ~ProgressChannel() override;

    // Before the process starts: opens the pipe and has the process hand its
    // write end to the converter. Without a pipe the run goes on silently.
    void Prepare(QProcess &process);
    // After the process started, or failed to: closes the window's copy of
    // the write end, so the channel ends when the converter does.
    void Started();
    // Takes every line already written; at the run's end, before its outcome
    // is told, since the pipe may still hold the last lines.
    void ReadWaiting();

    // Whether any line came at all: a converter that speaks the channel.
    bool Heard() const { return heard; }
    QStringList Warnings() const { return warnings; }
    // The report line in words (ReportInWords); empty when none came.
    QString Report() const { return report; }

Q_SIGNALS:
    void Progressed(double share);

private:
    void Take(const QByteArray &line);
    void Close();

    SidePipe *pipe = nullptr;
    QByteArray partial;
    bool skippingLongLine = false;
    bool heard = false;
    QStringList warnings;
    QString report;
};
