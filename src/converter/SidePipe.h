#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QProcess;

// The side channel's pipe as the operating system makes it (see
// ProgressChannel): made just before the converter starts, its write end
// handed to that converter alone, its read end read without blocking. One
// implementation per system: an inherited descriptor on Linux, an inherited
// handle on Windows.
class SidePipe : public QObject {
    Q_OBJECT
public:
    explicit SidePipe(QObject* parent = nullptr);
    ~SidePipe() override;

    // Makes the pipe and has `process` hand its write end to the converter.
    // Returns what the converter's TONVELK_PROGRESS_FD is to say; empty when
    // no pipe could be made (the run then goes on silently).
    QString Open(QProcess& process);
    // Once the process has started, or failed to: the window's copy of the
    // write end goes, so that the pipe ends when the converter does.
    void CloseWriteEnd();
    // What waits in the pipe, into `buffer`: a count, 0 once the converter
    // closed it (or it broke), -1 when nothing waits now.
    qint64 Read(char* buffer, qint64 size);
    void CloseReadEnd();

Q_SIGNALS:
    // Something waits to be read, or the pipe ended.
    void Readable();

private:
    struct Ends;
    std::unique_ptr<Ends> ends;
};
