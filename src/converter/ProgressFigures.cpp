#include "converter/ProgressFigures.h"

#include "converter/InWords.h"

#include <algorithm>
#include <cmath>

void ProgressFigures::Tell(double share, qint64 nowMs)
{
    if (!Known() || (share == 0 && sinceStart > 0)) {
        // The first share, or the work begun again: the estimate counts
        // from here; the bar keeps what it showed.
        startMs = newsMs = nowMs;
        firstShare = sinceStart = share;
        highest = std::max(highest, share);
        return;
    }
    if (share > sinceStart) {
        sinceStart = share;
        newsMs = nowMs;
    }
    highest = std::max(highest, share);
}

QString ProgressFigures::TimeLeft(qint64 nowMs) const
{
    if (!Known() || nowMs - newsMs > StallMs)
        return QStringLiteral("unknown");
    return Estimate(firstShare, sinceStart, nowMs - startMs);
}

QString ProgressFigures::Estimate(double firstShare, double share, qint64 elapsedMs)
{
    const double done = share - firstShare;
    if (elapsedMs < 1000 || done < 0.01)
        return QStringLiteral("unknown");
    const double left = std::ceil(double(elapsedMs) / 1000 * (1 - share) / done);
    return QStringLiteral("about %1").arg(DurationInWords(left, 0));
}
