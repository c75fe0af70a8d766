#include "converter/ProgressChannel.h"

#include "contract/SideChannel.h"
#include "converter/InWords.h"
#include "converter/SidePipe.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstring>

namespace {

// The screen is told of new figures at most this often.
constexpr int ProgressEveryMs = 100;

// Where a line of `text` longer than `most` bytes is cut: at most `most`
// bytes, never inside a UTF-8 sequence.
qsizetype CutAt(const QByteArray& text, qsizetype most)
{
    qsizetype at = std::min(most, text.size());
    while (at > 0 && at < text.size() && (uchar(text.at(at)) & 0xC0) == 0x80)
        --at;
    return at;
}

}  // namespace

ProgressChannel::ProgressChannel(QObject* parent) : QObject(parent)
{
    throttle.setSingleShot(true);
    throttle.setInterval(ProgressEveryMs);
    connect(&throttle, &QTimer::timeout, this, &ProgressChannel::Progressed);
}

ProgressChannel::~ProgressChannel()
{
    Close();
}

void ProgressChannel::Prepare(QProcess& process)
{
    clock.start();
    pipe = new SidePipe(this);
    const QString named = pipe->Open(process);
    if (named.isEmpty()) {
        delete pipe;
        pipe = nullptr;
        return;
    }
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(tonvelk::side::kVariable), named);
    process.setProcessEnvironment(environment);
    connect(pipe, &SidePipe::Readable, this, [this] { ReadWaiting(); });
}

void ProgressChannel::Started()
{
    if (pipe)
        pipe->CloseWriteEnd();
}

void ProgressChannel::ReadWaiting(qsizetype most)
{
    readAtMs = clock.elapsed();
    char buffer[16 * 1024];
    toldProgress = false;
    while (pipe && most > 0) {
        const qint64 got = pipe->Read(buffer, std::min<qsizetype>(most, sizeof buffer));
        if (got < 0)  // nothing waits now
            break;
        if (got == 0) {  // the converter closed it, or it broke
            Close();
            break;
        }
        most -= got;
        Split(buffer, got);
    }
    if (toldProgress && !throttle.isActive())
        throttle.start();
}

void ProgressChannel::Split(const char* data, qsizetype size)
{
    qsizetype from = 0;
    while (from < size) {
        const auto* found = static_cast<const char*>(std::memchr(data + from, '\n', size_t(size - from)));
        const qsizetype stop = found ? found - data : size;
        // Of a line longer than the longest, only its beginning is kept.
        const qsizetype room = std::max<qsizetype>(0, LongestLine + 1 - partial.size());
        partial.append(data + from, std::min(stop - from, room));
        if (!found)
            return;
        const bool cut = partial.size() > LongestLine;
        if (cut)
            partial.truncate(CutAt(partial, LongestLine));
        Take(partial, cut);
        partial.truncate(0);
        from = stop + 1;
    }
}

void ProgressChannel::Take(const QByteArray& line, bool cut)
{
    heard = true;
    const std::optional<tonvelk::side::Line> said =
        tonvelk::side::Parse(std::string_view(line.constData(), size_t(line.size())));
    if (!said)
        return;
    if (const auto* warning = std::get_if<tonvelk::side::Warning>(&*said)) {
        // A warning too long is shown cut, never dropped.
        if (warnings.size() < MostWarnings)
            warnings.append(QString::fromStdString(warning->text) + (cut ? QStringLiteral("…") : QString()));
        else
            ++moreWarnings;
        return;
    }
    if (cut)  // a figure cut short means nothing
        return;
    if (const auto* progress = std::get_if<tonvelk::side::Progress>(&*said)) {
        figures.Tell(progress->share, readAtMs);
        toldProgress = true;
    } else if (const auto* report_ = std::get_if<tonvelk::side::Report>(&*said)) {
        report = ReportInWords(*report_);
    }
}

QStringList ProgressChannel::Warnings() const
{
    QStringList all = warnings;
    if (moreWarnings > 0)
        all.append(moreWarnings == 1 ? QStringLiteral("and 1 more warning")
                                     : QStringLiteral("and %1 more warnings").arg(moreWarnings));
    return all;
}

void ProgressChannel::Close()
{
    // Possibly called from the pipe's own signal: deleted once it returns.
    if (pipe) {
        pipe->CloseReadEnd();
        pipe->deleteLater();
        pipe = nullptr;
    }
}
