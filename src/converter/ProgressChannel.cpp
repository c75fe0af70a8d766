#include "converter/ProgressChannel.h"

#include "contract/SideChannel.h"
#include "converter/InWords.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int ChildDescriptor = tonvelk::side::kDescriptor;
// Far more than any line the converter writes; a longer one is dropped, so a
// wayward converter cannot make the window program grow.
constexpr qsizetype LongestLine = 4096;
constexpr qsizetype MostWarnings = 100;

} // namespace

ProgressChannel::ProgressChannel(QObject *parent) : QObject(parent) {}

ProgressChannel::~ProgressChannel()
{
    Close();
    if (writeEnd >= 0)
        ::close(writeEnd);
}

void ProgressChannel::Prepare(QProcess &process)
{
    // Opened just before the process starts: the descriptors QProcess opens
    // for its own use come after these, so descriptor 3 in the child is
    // either ours already or something the child does not need.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    // In the child, between fork and exec: only async-signal-safe calls. The
    // read end closes at exec; dup2 leaves the copy open across it.
    process.setChildProcessModifier([write = writeEnd] {
        if (write == ChildDescriptor)
            ::fcntl(write, F_SETFD, 0);
        else
            ::dup2(write, ChildDescriptor);
    });
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(tonvelk::side::kVariable), QString::number(ChildDescriptor));
    process.setProcessEnvironment(environment);

    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ProgressChannel::ReadWaiting);
}

void ProgressChannel::Started()
{
    if (writeEnd >= 0)
        ::close(writeEnd);
    writeEnd = -1;
}

void ProgressChannel::ReadWaiting()
{
    char buffer[4096];
    while (readEnd >= 0) {
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {   // the converter closed it, or it broke
            Close();
            return;
        }
        partial.append(buffer, got);
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            if (!skippingLongLine)
                Take(partial.left(end));
            skippingLongLine = false;
            partial.remove(0, end + 1);
        }
        if (partial.size() > LongestLine) {
            partial.clear();
            skippingLongLine = true;
        }
    }
}

void ProgressChannel::Take(const QByteArray &line)
{
    heard = true;
    const std::optional<tonvelk::side::Line> said =
        tonvelk::side::Parse(std::string_view(line.constData(), size_t(line.size())));
    if (!said)
        return;
    if (const auto *progress = std::get_if<tonvelk::side::Progress>(&*said)) {
        Q_EMIT Progressed(progress->share);
    } else if (const auto *warning = std::get_if<tonvelk::side::Warning>(&*said)) {
        if (warnings.size() < MostWarnings)
            warnings.append(QString::fromStdString(warning->text));
    } else if (const auto *figures = std::get_if<tonvelk::side::Report>(&*said)) {
        report = ReportInWords(*figures);
    }
}

void ProgressChannel::Close()
{
    // Possibly called from the notifier's own signal: deleted once it returns.
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (readEnd >= 0)
        ::close(readEnd);
    readEnd = -1;
}
