#pragma once

#include "stages/SignalScan.h"

#include <cstdint>
#include <span>

namespace tonvelk {

// The samples --trim keeps of a scanned signal: its sound at or above
// `silence` (full scale at 1) with kTrimMarginSamples (10 ms) on either side,
// within the signal; empty when it is silent throughout.
SampleRange TrimmedRange(const SignalScan& scan, float silence);

// The trimming stage: passes on only the samples inside a range found
// beforehand, so it holds nothing back, however long a quiet stretch is.
// Where it cuts (not at the signal's own start or end) the kept samples
// fade in or out over kTrimFadeSamples, so the cut makes no click.
class Trim {
public:
    // `total`: the length of the whole signal.
    Trim(SampleRange keep, std::uint64_t total);

    // The part of the next `samples` that lies inside the range, faded in
    // place where it starts or ends at a cut.
    std::span<const std::int16_t> Keep(std::span<std::int16_t> samples);

private:
    // The gain of the sample at `position`: 1 but within a fade.
    double FadeAt(std::uint64_t position) const;

    SampleRange keep_;
    std::uint64_t fadeIn_ = 0;   // samples fading in from keep_.begin
    std::uint64_t fadeOut_ = 0;  // samples fading out before keep_.end
    std::uint64_t position_ = 0;  // of samples[0] in the signal
};

}  // namespace tonvelk
