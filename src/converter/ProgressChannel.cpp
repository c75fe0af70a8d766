#include "converter/ProgressChannel.h"

#include "converter/InWords.h"
#include "converter/SidePipe.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Far more than any line the converter writes; a longer one is dropped, so a
// wayward converter cannot make the window program grow.
constexpr qsizetype LongestLine = 4096;
constexpr qsizetype MostWarnings = 100;

} // namespace

ProgressChannel::ProgressChannel(QObject *parent) : QObject(parent) {}

ProgressChannel::~ProgressChannel()
{
    Close();
}

void ProgressChannel::Prepare(QProcess &process)
{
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
    environment.insert(QStringLiteral("TONVELK_PROGRESS_FD"), named);
    process.setProcessEnvironment(environment);
    connect(pipe, &SidePipe::Readable, this, &ProgressChannel::ReadWaiting);
}

void ProgressChannel::Started()
{
    if (pipe)
        pipe->CloseWriteEnd();
}

void ProgressChannel::ReadWaiting()
{
    char buffer[4096];
    while (pipe) {
        const qint64 got = pipe->Read(buffer, sizeof buffer);
        if (got < 0)
            return;
        if (got == 0) {   // the converter closed it, or it broke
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
    const qsizetype blank = line.indexOf(' ');
    const QByteArray kind = line.left(blank);
    const QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
    if (kind == "progress") {
        bool ok = false;
        const double share = rest.toDouble(&ok);
        if (ok && share >= 0 && share <= 1)
            Q_EMIT Progressed(share);
    } else if (kind == "warning") {
        if (warnings.size() < MostWarnings)
            warnings.append(QString::fromUtf8(rest));
    } else if (kind == "report") {
        const QList<QByteArray> figures = rest.split(' ');
        if (figures.size() == 3)
            report = ReportInWords(figures.at(0), figures.at(1), figures.at(2));
    }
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
