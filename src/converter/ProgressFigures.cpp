/*
 * Keeps two records of the shares told: the highest, which the bar shows, and those since the work
 * last began, from which the time left is estimated.
 */
#include "converter/ProgressFigures.h"

#include "contract/TimeLeft.h"
#include "converter/InWords.h"

#include <algorithm>
#include <cmath>

void ProgressFigures::Tell(double share, qint64 nowMs)
{
    // After 0.4, a share of 0 restarts the estimate while highest stays 0.4; a repeated 0 at the
    // very start does not move startMs.
    if (!Known() || (share == 0 && sinceStart > 0)) {
        // The first share, or the work begun again: the estimate counts
        // from here; the bar keeps what it showed.
        startMs = newsMs = nowMs;
        firstShare = sinceStart = share;
        highest = std::max(highest, share);
        return;
    }
    // A repeated or smaller share leaves newsMs alone, so it cannot put off the stall.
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
    const std::optional<std::chrono::seconds> left =
        tonvelk::TimeLeft(firstShare, share, std::chrono::milliseconds(elapsedMs));
    if (!left)
        return QStringLiteral("unknown");
    return QStringLiteral("about %1").arg(DurationInWords(double(left->count()), 0));
}
