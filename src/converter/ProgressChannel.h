#pragma once

#include "converter/ProgressFigures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QProcess;
class SidePipe;

// The window's end of the converter's side channel (contract/SideChannel.h):
// a pipe whose write end the converter inherits as the channel's descriptor,
// named in its environment, so its command line stays the two paths. A
// converter that knows nothing of the channel just leaves it silent.
//
// However much the converter writes, the window goes on answering: each
// event takes at most a bounded piece, only the newest progress is kept,
// and Progressed comes at most ten times a second. A line longer than the
// longest a converter writes keeps its beginning, cut with "…", wherever
// the reads fall.
class ProgressChannel : public QObject {
    Q_OBJECT
public:
    explicit ProgressChannel(QObject* parent = nullptr);
    ~ProgressChannel() override;

    // Before the process starts: opens the pipe and names it in the
    // process's environment. Without a pipe the run goes on silently.
    void Prepare(QProcess& process);
    // After the process started, or failed to: closes the window's copy of
    // the write end, so the channel ends when the converter does.
    void Started();
    // Takes what the converter has written, at most `most` bytes; the rest
    // waits for the next event. At the run's end the caller takes what is
    // left before the outcome is told.
    void ReadWaiting(qsizetype most = ReadPerEvent);

    // Whether any line came at all: a converter that speaks the channel.
    bool Heard() const { return heard; }
    const ProgressFigures& Figures() const { return figures; }
    // Milliseconds since the run began, on the clock of Figures().
    qint64 Now() const { return clock.elapsed(); }
    // The warnings, the first MostWarnings of them, then how many more came.
    QStringList Warnings() const;
    // The report line in words (ReportInWords); empty when none came.
    QString Report() const { return report; }

    // The most bytes one event takes.
    static constexpr qsizetype ReadPerEvent = 64 * 1024;
    // Far more than any line the converter writes.
    static constexpr qsizetype LongestLine = 4096;
    static constexpr qsizetype MostWarnings = 100;

Q_SIGNALS:
    // The figures changed; at most ten times a second.
    void Progressed();

private:
    void Split(const char* data, qsizetype size);
    void Take(const QByteArray& line, bool cut);
    void Close();

    SidePipe* pipe = nullptr;
    QByteArray partial;  // the line being read, at most LongestLine + 1 bytes
    bool heard = false;
    ProgressFigures figures;
    QElapsedTimer clock;
    qint64 readAtMs = 0;
    bool toldProgress = false;  // in the latest read
    QTimer throttle;
    QStringList warnings;
    qsizetype moreWarnings = 0;
    QString report;
};
