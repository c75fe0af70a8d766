#include "converter/SidePipe.h"

#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The descriptor the converter finds the channel on.
constexpr int ChildDescriptor = 3;

}  // namespace

struct SidePipe::Ends {
    int read = -1;
    int write = -1;
    QSocketNotifier* notifier = nullptr;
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
    // Opened just before the process starts: the descriptors QProcess opens
    // for its own use come after these, so descriptor 3 in the child is
    // either ours already or something the child does not need.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    ends->read = pipe[0];
    ends->write = pipe[1];
    ::fcntl(ends->read, F_SETFL, ::fcntl(ends->read, F_GETFL) | O_NONBLOCK);

    // In the child, between fork and exec: only async-signal-safe calls. The
    // read end closes at exec; dup2 leaves the copy open across it.
    process.setChildProcessModifier([write = ends->write] {
        if (write == ChildDescriptor)
            ::fcntl(write, F_SETFD, 0);
        else
            ::dup2(write, ChildDescriptor);
    });
    ends->notifier = new QSocketNotifier(ends->read, QSocketNotifier::Read, this);
    connect(ends->notifier, &QSocketNotifier::activated, this, &SidePipe::Readable);
    return QString::number(ChildDescriptor);
}

void SidePipe::CloseWriteEnd()
{
    if (ends->write >= 0)
        ::close(ends->write);
    ends->write = -1;
}

qint64 SidePipe::Read(char* buffer, qint64 size)
{
    while (ends->read >= 0) {
        const ssize_t got = ::read(ends->read, buffer, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return -1;
        return got < 0 ? 0 : got;
    }
    return 0;
}

void SidePipe::CloseReadEnd()
{
    // Possibly called from the notifier's own signal: deleted once it returns.
    if (ends->notifier) {
        ends->notifier->setEnabled(false);
        ends->notifier->deleteLater();
        ends->notifier = nullptr;
    }
    if (ends->read >= 0)
        ::close(ends->read);
    ends->read = -1;
}
