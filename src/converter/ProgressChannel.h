#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QSocketNotifier;

// The window's end of the converter's side channel (contract/SideChannel.h):
// a pipe whose write end the converter inherits as the channel's descriptor,
// named in its environment, so its command line stays the two paths. A
// converter that knows nothing of the channel just leaves it silent.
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

    int readEnd = -1;
    int writeEnd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray partial;
    bool skippingLongLine = false;
    bool heard = false;
    QStringList warnings;
    QString report;
};
