#pragma once

#include "common/ConversionError.h"
#include "conversion/ConversionChain.h"
#include "input/AudioInput.h"

#include <functional>
#include <memory>
#include <optional>

namespace tonvelk {

class ByteSource;
struct EncodeOptions;

// The most what the device plays may peak at when a level aims at a peak
// (--normalize, --loudness): kNormalPeakDb. The codes overshoot at steep
// edges (a square wave's, say), so the level that puts the samples' peak
// there may put the played peak past it; this says how far a level that did
// comes down.
class PeakCeiling {
public:
    // `truePeak`: the played peak counts between the samples too.
    explicit PeakCeiling(bool truePeak) : truePeak_(truePeak) {}

    bool TruePeak() const { return truePeak_; }
    // Whether a conversion that played `peak` (full scale at 1) stays within.
    bool Holds(double peak) const;
    // The level for the next try after one that played `peak`, past the
    // ceiling: down by the overshoot and a margin that grows to half, so
    // the tries end.
    float Lowered(float level, double peak);

private:
    bool truePeak_;
    int tries_ = 0;
};

// An input ready for conversion, with the shaping its options call for.
struct ShapedInput {
    std::unique_ptr<AudioInput> audio;
    Shaping shaping;
    // With --normalize or --loudness, of anything but silence: what the
    // conversion checks the peak it wrote against (see RunConversion).
    std::optional<PeakCeiling> ceiling;
    // Opens the input anew for another read; set when it was measured.
    std::function<std::unique_ptr<AudioInput>()> reopen;
};

// Whether `options` need the whole signal measured before the first sample
// is encoded: --normalize, --loudness and --trim.
bool NeedsMeasuring(const EncodeOptions& options);

// Works out the level and trimming `options` ask for of `audio`, freshly
// opened from `source` (see OpenAudioInput). When NeedsMeasuring, the input
// is read once to measure it (telling `progress` how far) and opened again
// for the conversion, so memory stays flat at the cost of a second read; the
// conversion then checks that it reads the same audio. A shortfall found by
// the first read, and a file silent throughout that --trim empties, are
// reported to `warn`. With `trialsFirst` (for an output that cannot start
// over), a level that aims at a peak is tried out first: the input encoded
// and decoded, to nowhere, until its played peak holds.
ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn, const ReadProgress& progress = {}, bool trialsFirst = true);

}  // namespace tonvelk
