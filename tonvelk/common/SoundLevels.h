#pragma once

#include <cstdint>

namespace tonvelk {

// The figures every room agrees on: what full scale is, and the levels the
// options speak of. The manual and --help quote them.

// The rate the device plays, in Hz.
inline constexpr std::uint32_t kDeviceRate = 8000;

// 16-bit full scale: a float sample of 1.0 is this many steps. Reading 16-bit
// audio into float and rounding it back both scale by it, which is why a
// level of 1 round-trips every sample exactly.
inline constexpr float kFullScale = 32768.0f;

// Quieter than this counts as silence for --trim: -60 dBFS, full scale at 1.
inline constexpr int kSilenceDb = -60;
static_assert(kSilenceDb < 0 && kSilenceDb % 20 == 0, "whole powers of ten keep kSilence exact");
// 10^(kSilenceDb / 20), worked out while compiling.
inline constexpr float kSilence = [] {
    double factor = 1.0;
    for (int db = 0; db > kSilenceDb; db -= 20) {
        factor /= 10.0;
    }
    return static_cast<float>(factor);
}();

// The same test in whole 16-bit steps: |s| / 32768 >= 0.001 holds from
// |s| = 33 (32.768) up.
inline constexpr int kSilenceSteps = 33;
static_assert(kSilenceSteps - 1 < kSilence * kFullScale && kSilence * kFullScale <= kSilenceSteps,
              "kSilenceSteps is the first whole step at or above kSilence");

// How much quiet --trim keeps around the sound, so no attack or decay is cut.
inline constexpr int kTrimMarginMs = 10;
inline constexpr std::uint64_t kTrimMarginSamples = kDeviceRate * kTrimMarginMs / 1000;
// Where --trim cuts, the kept sound fades in or out over this long, so the
// cut makes no click: within the margin, before the sound proper starts.
inline constexpr int kTrimFadeMs = 5;
inline constexpr std::uint64_t kTrimFadeSamples = kDeviceRate * kTrimFadeMs / 1000;
static_assert(kTrimFadeMs <= kTrimMarginMs);

// Where --normalize puts the highest peak: 1 dB below full scale leaves the
// rounding to 16 bits and the resampler's ripple room before clipping.
inline constexpr int kNormalPeakDb = -1;

// The most --loudness lets its limiter take off a peak to reach the target.
// Past that the limiter flattens a sound's attack audibly: the level stops
// short of the target, and a warning says so.
inline constexpr int kMaxLimitingDb = 12;

}  // namespace tonvelk
