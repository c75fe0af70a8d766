#pragma once

#include "common/ConversionError.h"
#include "common/OutputFile.h"
#include "conversion/ConversionChain.h"
#include "conversion/ConversionSummary.h"
#include "conversion/EncodeOptions.h"
#include "input/AudioInput.h"
#include "stages/SignalScan.h"

#include <memory>
#include <optional>
#include <string>

namespace tonvelk {

class ByteSource;
class PlayedPeak;

// The most what the device plays may peak at when a level aims at a peak
// (--normalize, --loudness): kNormalPeakDb. The codes overshoot at steep
// edges (a square wave's, say), so the level that puts the samples' peak
// there may put the played peak past it; this says how far a level that did
// comes down.
class PeakCeiling {
public:
    // `truePeak`: the played peak counts between the samples too.
    explicit PeakCeiling(bool truePeak) : truePeak_(truePeak) { }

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

// The magnitude (full scale at 1) below which --trim cuts, of a signal that
// `scan` measured: the threshold asked for (-60 dBFS without --trim),
// absolute or below the peak.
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

// An input on its way to the encoder with the shaping its options call for:
// it measures the input when they need the whole signal known first
// (--normalize, --loudness, --trim), settles the level against the peak the
// device plays, and encodes into an output. Memory stays flat: a measured
// input is read once to measure it and opened again from its source for
// each later read, which must find the same audio. What a read finds short
// (a file cut off), a file silent throughout that --trim empties and a
// loudness that misses its target go to `warn`, each once.
class ShapedInput {
public:
    // `audio` freshly opened from `source` (see OpenAudioInput), its header's
    // warnings given. Reads nothing yet.
    ShapedInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                const WarningSink& warn);

    // How many reads of the input an encoding takes: 2 when it is measured.
    int Reads() const { return NeedsMeasuring() ? 2 : 1; }

    // Encodes the input into `out`, its first read telling `measuring` how
    // far and the encoding `encoding`, and returns what came out. While the
    // peak the device plays is past the ceiling, the level comes down and
    // `out` starts over; an output that cannot (a stream) has the level
    // tried out first, to nowhere, and a loudness short of its target said
    // before its first byte. Does not commit `out`.
    ConversionSummary EncodeInto(OutputFile& out, const ReadProgress& measuring = {},
                                 const ReadProgress& encoding = {});

    // For a stage of one's own instead of an output: measures and settles
    // the level as for a stream, then gives the input and its shaping for
    // one ConvertInto.
    void Settle();
    AudioInput& Audio() { return *audio_; }
    const Shaping& Shape() const { return shaping_; }

private:
    bool NeedsMeasuring() const;
    // The first read, when the options need one: the shaping worked out.
    void Measure(const ReadProgress& progress);
    void Reopen();
    // The one ceiling loop (see EncodeInto), bytes to `write`, `restart`
    // beginning the output again.
    ConversionSummary EncodeWithinCeiling(const ByteWriter& write, const std::function<void()>& restart,
                                          const ReadProgress& progress);
    // The level that holds, found to nowhere: no ceiling left to check.
    void SettleLevel();
    ConversionSummary Summary() const;
    // What the device plays at the settled level, and a shortfall of --loudness.
    void Settled(const PlayedPeak& played);
    // The one place a shortfall is warned of: what is known and not told yet.
    void TellShortfalls();

    std::unique_ptr<AudioInput> audio_;
    ByteSource& source_;
    const EncodeOptions& options_;
    const WarningSink& warn_;
    Shaping shaping_;
    bool measured_ = false;
    // With --normalize or --loudness, of anything but silence, until the
    // level is settled: what the device's played peak must hold.
    std::optional<PeakCeiling> ceiling_;
    // With --loudness, of anything but silence.
    std::optional<LoudnessAim> aim_;
    // Once the level is settled with --loudness: what the device plays
    // reached; told before a stream's first byte, so only once.
    std::optional<ConversionSummary::Loudness> achieved_;
    // Not told yet: what the first whole read found missing (a file cut
    // off), and a loudness more than 1 LU from the target.
    std::string readShortfall_;
    std::string loudnessShortfall_;
    // With --normalize or --loudness: silent (see LeftSilent), so left at
    // its own level.
    bool leftSilent_ = false;
};

}  // namespace tonvelk
