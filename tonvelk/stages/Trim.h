#pragma once

#include "stages/SignalScan.h"

#include <cstdint>
#include <span>

namespace tonvelk {

// The samples --trim keeps of a scanned signal: its sound at or above
// `silence` (full scale at 1) with kTrimMarginSamples (10 ms) on either side,
// within the signal; empty when it is silent throughout.
SampleRange TrimmedRange(const SignalScan& scan, float silence);

// Where the quiet edges kept around the sound turn into the sound at their
// own level, over 1 ms of the sound's start and end: a gate opening.
inline constexpr std::uint64_t kTrimOpeningSamples = 8;

// What the trimming stage keeps of a signal and how.
struct TrimShape {
    SampleRange keep;  // the samples kept
    SampleRange sound;  // of those, from the first to the last louder than the threshold
    std::uint64_t total = 0;  // the length of the whole signal
    // The factor for the quiet edges, the kept samples outside `sound`: 1,
    // or less to undo a level that raises them past the threshold.
    float edges = 1.0f;
};

// The trimming stage: passes on only the samples inside a range found
// beforehand, so it holds nothing back, however long a quiet stretch is.
// Where it cuts (not at the signal's own start or end) the kept samples
// fade in or out over kTrimFadeSamples, so the cut makes no click; quiet
// edges get their factor, rising to 1 over kTrimOpeningSamples of the sound.
class Trim {
public:
    explicit Trim(const TrimShape& shape);

    // The part of the next `samples` that lies inside the range, faded in
    // place where it starts or ends at a cut.
    std::span<const std::int16_t> Keep(std::span<std::int16_t> samples);

private:
    // The gain of the sample at `position`: 1 but within a fade or an edge.
    double GainAt(std::uint64_t position) const;

    SampleRange keep_;
    SampleRange sound_;
    double edges_;
    std::uint64_t fadeIn_ = 0;  // samples fading in from keep_.begin
    std::uint64_t fadeOut_ = 0;  // samples fading out before keep_.end
    std::uint64_t position_ = 0;  // of samples[0] in the signal
};

}  // namespace tonvelk
