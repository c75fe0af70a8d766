#pragma once

#include "common/SoundLevels.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// The most a level may change, either way. Beyond it sound only turns into
// silence or into full-scale clipping; within it every factor, and every
// sample it scales, stays a finite float.
constexpr double kMaxLevelDb = 100.0;

// The factor that changes the level by `decibels` (negative: quieter), at
// most kMaxLevelDb.
float GainFactor(double decibels);

// The factor that brings a signal whose highest peak is `peak` (full scale
// at 1) to kNormalPeakDb, but raises it by at most kMaxLevelDb (a float file
// may hold a whisper far below 16 bits); 1 for silence, which no factor makes
// louder.
float NormalizingFactor(float peak);

// The factor that brings a signal of integrated loudness `lufs` to `target`
// LUFS, but its true peak `truePeak` no higher than kMaxLimitingDb above
// kNormalPeakDb (the limiter takes the peaks down that far at most) and the
// level by at most kMaxLevelDb; 1 for silence, which has no loudness.
float LoudnessFactor(std::optional<double> lufs, double target, double truePeak);

// The highest factor LoudnessFactor gives a signal whose true peak is
// `truePeak`, whatever the target.
float LimitedPeakFactor(double truePeak);

// The level stage: multiplies float samples by a factor before they are
// rounded to 16 bits, so a change of level costs no extra rounding and what
// goes past full scale clips only once, when they are rounded.
class Level {
public:
    explicit Level(float factor);

    // `samples` (at most a block) scaled, in the stage's own buffer.
    std::span<const float> Apply(std::span<const float> samples);
    // The same for 16-bit samples, scaled in float and rounded back in place:
    // the exact path's samples have no float step of their own.
    void Apply(std::span<std::int16_t> samples);

private:
    float factor_;
    std::vector<float> scaled_;
};

}  // namespace tonvelk
