#pragma once

#include "stages/SignalScan.h"

#include <cstdint>
#include <span>

namespace tonvelk {

// The samples --trim keeps of a scanned signal: its sound with
// kTrimMarginSamples (10 ms) on either side, within the signal; empty when it is silent throughout.
SampleRange TrimmedRange(const SignalScan& scan);

// The trimming stage: passes on only the samples inside a range found
// beforehand, so it holds nothing back, however long a quiet stretch is.
class Trim {
public:
    explicit Trim(SampleRange keep) : keep_(keep) {}

    // The part of the next `samples` that lies inside the range.
    std::span<const std::int16_t> Keep(std::span<const std::int16_t> samples);

private:
    SampleRange keep_;
    std::uint64_t position_ = 0;  // of samples[0] in the signal
};

}  // namespace tonvelk
