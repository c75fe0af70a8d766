#pragma once

#include <QString>
#include <QtGlobal>

// What the window shows of a run's progress, kept truthful whatever the
// converter tells: the share done never goes back (the highest told is
// held), "progress 0" after more means the converter started its work over
// (the estimate starts again), and the time left is "unknown" until there is
// enough to go by and again once the converter has said nothing new for a
// few seconds. Times are milliseconds on one clock of the caller's.
class ProgressFigures {
public:
    // A progress line: `share` (0 to 1) of the work done, at `nowMs`.
    void Tell(double share, qint64 nowMs);

    // Whether any share has been told: a busy bar until then.
    bool Known() const { return highest >= 0; }
    // The share shown: the highest told, 0 before any.
    double Shown() const { return highest < 0 ? 0 : highest; }
    // "unknown" or "about 6 s".
    QString TimeLeft(qint64 nowMs) const;

    // The estimate's rule: the time left from the share done `elapsedMs`
    // after the share `firstShare` was told, "unknown" until a second of
    // work and a percent of it have been seen.
    static QString Estimate(double firstShare, double share, qint64 elapsedMs);

    // How long the converter may say nothing new before the time left is
    // "unknown" again.
    static constexpr qint64 StallMs = 3000;

private:
    double highest = -1;  // the most told since the run began
    double firstShare = 0;  // since the work last began
    double sinceStart = 0;  // the most told since then
    qint64 startMs = 0;
    qint64 newsMs = 0;  // when the share last grew or started over
};
