#include "converter/SidePipe.h"

#include <QProcess>
#include <QTimer>

#include <windows.h>

namespace {

// An anonymous pipe cannot be waited on, so the read end is looked at this
// often; the converter writes at most ten progress lines a second.
constexpr int PollMilliseconds = 50;

}  // namespace

struct SidePipe::Ends {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    QTimer* poll = nullptr;
};

SidePipe::SidePipe(QObject* parent) : QObject(parent), ends(std::make_unique<Ends>())
{
}

SidePipe::~SidePipe()
{
    CloseReadEnd();
    CloseWriteEnd();
}

QString SidePipe::Open(QProcess& process)
{
    if (!::CreatePipe(&ends->read, &ends->write, nullptr, 0))
        return {};
    // Inheritable only while this process is created: the window starts its
    // processes one at a time on its one thread, so no other converter gets
    // this one's write end (which would keep its channel open).
    process.setCreateProcessArgumentsModifier([write = ends->write](QProcess::CreateProcessArguments*) {
        ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    });
    ends->poll = new QTimer(this);
    connect(ends->poll, &QTimer::timeout, this, &SidePipe::Readable);
    ends->poll->start(PollMilliseconds);
    return QString::number(reinterpret_cast<quintptr>(ends->write));
}

void SidePipe::CloseWriteEnd()
{
    if (ends->write)
        ::CloseHandle(ends->write);
    ends->write = nullptr;
}

qint64 SidePipe::Read(char* buffer, qint64 size)
{
    if (!ends->read)
        return 0;
    DWORD waiting = 0;
    if (!::PeekNamedPipe(ends->read, nullptr, 0, nullptr, &waiting, nullptr))
        return 0;  // the converter closed it
    if (waiting == 0)
        return -1;
    DWORD got = 0;
    const DWORD wanted = DWORD(std::min<qint64>(size, waiting));
    if (!::ReadFile(ends->read, buffer, wanted, &got, nullptr))
        return 0;
    return got;
}

void SidePipe::CloseReadEnd()
{
    if (ends->poll) {
        ends->poll->stop();
        ends->poll->deleteLater();
        ends->poll = nullptr;
    }
    if (ends->read)
        ::CloseHandle(ends->read);
    ends->read = nullptr;
}
