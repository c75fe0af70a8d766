#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tonvelk {

// How long the limiter looks ahead, so its gain is down before a peak
// arrives: 3 ms at 8000 Hz. The output is this many samples minus one late.
inline constexpr std::size_t kLimiterLookAhead = 24;
// How fast its gain comes back up after a peak: within about 50 ms at
// first; down to 2 ms for a sound too short for a slow release to let any
// of it be louder (a click), where a slower one would only turn all of it down.
inline constexpr double kLimiterReleaseMs = 50.0;
inline constexpr double kShortestReleaseMs = 2.0;

// What the limiter is set to: its ceiling (full scale at 1) and release.
struct LimiterSetting {
    float ceiling = 1.0f;
    double releaseMs = kLimiterReleaseMs;
};

// A look-ahead peak limiter on the 8000 Hz float signal: keeps every sample
// at or below `ceiling` (full scale at 1) with a gain that moves smoothly,
// down over the look-ahead before a peak and up again over the release, so
// it shapes the few peaks in the way of a level rather than clipping them.
// Below the ceiling the signal passes unchanged once the gain is back at 1.
class Limiter {
public:
    explicit Limiter(LimiterSetting setting);

    // Takes the next samples and returns as many as are ready, in the
    // stage's own buffer (at most samples.size() + the look-ahead).
    std::span<const float> Process(std::span<const float> samples);
    // The samples still held back, at the end of the signal.
    std::span<const float> Drain();
    // The most the gain came down so far, as a factor (1: not at all).
    float LowestGain() const { return lowest_; }

private:
    void Push(float sample);

    float ceiling_;
    float release_;
    // Rings of the last kLimiterLookAhead samples, the gains held at their
    // window's lowest, and those minima, for the average; at_ is the oldest.
    std::vector<float> delayed_;
    std::vector<float> recovering_;
    std::vector<float> held_;
    std::size_t at_ = 0;
    std::size_t taken_ = 0;
    float lowest_ = 1.0f;
    std::vector<float> out_;
};

}  // namespace tonvelk
