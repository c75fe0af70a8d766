#pragma once

#include "common/ConversionError.h"
#include "conversion/ConversionChain.h"
#include "conversion/ConversionSummary.h"
#include "input/AudioInput.h"
#include "stages/SignalScan.h"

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

// With --loudness: the target, and the highest level the limiter allows.
struct LoudnessAim {
    double targetLufs = 0.0;
    float highestLevel = 1.0f;
};

// An input ready for conversion, with the shaping its options call for.
struct ShapedInput {
    std::unique_ptr<AudioInput> audio;
    Shaping shaping;
    // With --normalize or --loudness, of anything but silence, until the
    // level is settled: what the device's played peak must hold.
    std::optional<PeakCeiling> ceiling;
    // Opens the input anew for another read; set when it was measured.
    std::function<std::unique_ptr<AudioInput>()> reopen;
    // With --loudness, of anything but silence.
    std::optional<LoudnessAim> aim;
    // Once the level is settled with --loudness: what the device plays
    // reached, and a warning when that misses the target by more than 1 LU.
    std::optional<ConversionSummary::Loudness> achieved;
    std::string shortfall;
    // With --normalize or --loudness: silent (see LeftSilent), so left at
    // its own level.
    bool leftSilent = false;
};

// The magnitude (full scale at 1) below which --trim cuts, of a signal that
// `scan` measured: the threshold asked for, absolute or below the peak.
float TrimSilence(const EncodeOptions& options, const SignalScan& scan);

// Whether a level `options` ask for (--normalize, --loudness) leaves the
// signal `scan` measured as it is: the one rule of silence,
// LoudnessMeter::Silent, at its own level before any gain.
bool LeftSilent(const EncodeOptions& options, const SignalScan& scan);

// What the first read measures of the loudness for `options`: enough for
// LeftSilent and LevelFor.
Metering MeteringFor(const EncodeOptions& options);

// The level the options ask for, from what the first read measured (before
// any ceiling brings it down); 1 for what they leave silent.
float LevelFor(const EncodeOptions& options, const SignalScan& scan);

// Whether `options` need the whole signal measured before the first sample
// is encoded: --normalize, --loudness and --trim.
bool NeedsMeasuring(const EncodeOptions& options);

// Works out the level and trimming `options` ask for of `audio`, freshly
// opened from `source` (see OpenAudioInput). When NeedsMeasuring, the input
// is read once to measure it (telling `progress` how far) and opened again
// for the conversion, so memory stays flat at the cost of a second read; the
// conversion then checks that it reads the same audio. A shortfall found by
// the first read, and a file silent throughout that --trim empties, are
// reported to `warn`.
ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn, const ReadProgress& progress = {});

// The one ceiling loop. Encodes `input` with its shaping, its bytes to
// `write`, and returns what came out; while the peak the device plays of it
// is past the input's ceiling, the level comes down, the input is opened
// anew, `restart` begins the output again and it is encoded again. With
// --loudness a limiter after the level holds the peaks: the ceiling lowers
// the limiter's, not the level, and a loudness that misses the target moves
// the level (up as far as the limiter allows).
ConversionSummary EncodeWithinCeiling(ShapedInput& input, const EncodeOptions& options, const ByteWriter& write,
                                      const std::function<void()>& restart, const ReadProgress& progress = {});

// For an output that cannot start over: EncodeWithinCeiling to nowhere until
// the level holds, then the input opened anew with its level settled (no
// ceiling left to check).
void SettleLevel(ShapedInput& input, const EncodeOptions& options);

}  // namespace tonvelk
