#pragma once

#include "Conversion.h"
#include "input/AudioInput.h"
#include "stages/Chain.h"

#include <functional>
#include <memory>
#include <optional>

namespace tonvelk {

class ByteSource;

// The most what the device plays may peak at when a level aims at a peak
// (--normalize, --loudness), and how a level that went past it comes down.
// The codes overshoot at steep edges (a square wave's, say), so the level
// that puts the samples' peak at -1 dBFS may put the played peak past it.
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
    // conversion checks what it wrote against (see EncodeSoundFile).
    std::optional<PeakCeiling> ceiling;
    // Opens the input anew for another read; set when it was read already.
    std::function<std::unique_ptr<AudioInput>()> reopen;
};

// Works out the level and trimming `options` ask for of `audio`, freshly
// opened from `source` (see OpenAudioInput). --normalize, --loudness and
// --trim need to know the whole signal before the first sample is encoded:
// the input is then read once to measure it and opened again for the
// conversion, so memory stays flat at the cost of a second read. A file
// silent throughout that --trim empties is reported to `warn`. With
// `trialsFirst` (an output that cannot start over), a level that aims at a
// peak is tried out first: the input encoded and decoded, to nowhere, until
// its played peak holds.
ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn, bool trialsFirst = true);

}  // namespace tonvelk
