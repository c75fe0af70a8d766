#pragma once

#include "input/AudioInput.h"
#include "stages/EncodingStage.h"
#include "stages/Limiter.h"
#include "stages/SignalScan.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tonvelk {

// Where a conversion's stages are put in line: from an opened input through
// the stages that bring its sound to what the device plays, to a sink (the
// encoder, which the unit picks and wraps: see ShapedInput::EncodeInto). The
// conversion and the measuring pass of --normalize and --trim both run
// through it, for the exact 16-bit mono 8000 Hz WAV as for any other input:
//
//   input -> [to float -> mono mix -> 8000 Hz] -> level -> [limiter] -> 16-bit -> trim -> encoder
//   input -> [to float -> mono mix -> 8000 Hz] -> measuring (SignalScan)
//
// The bracketed stages are left out for the exact input, whose 16-bit
// samples go on as read; a stage with nothing to do is left out too (mono
// input skips the mix, 8000 Hz input the resampler, a level of 1 the level),
// so the exact input's output is exactly what its samples encode to.

// What a read of the whole 8000 Hz signal saw: its length and a hash of its
// samples, so that a second read can tell it found the same audio.
struct SignalPrint {
    std::uint64_t samples = 0;
    std::uint64_t hash = 0;
    bool operator==(const SignalPrint&) const = default;
};

// What happens to the 8000 Hz mono signal on its way to the encoder. The
// defaults change nothing.
struct Shaping {
    // The level: a factor applied in float, before rounding to 16 bits.
    float level = 1.0f;
    // With --loudness: the limiter after the level, which shapes the few
    // peaks the level takes past its ceiling.
    std::optional<LimiterSetting> limit;
    // The samples trimming keeps; all when not set. Of those, the sound
    // louder than the threshold: with `quietEdges` the kept edges around it
    // come out no louder than they went in (below an absolute threshold),
    // whatever the level.
    std::optional<SampleRange> keep;
    std::optional<SampleRange> sound;
    bool quietEdges = false;
    // What the measuring pass read, when there was one: a conversion that
    // reads other audio (the file changed in between) is refused before the
    // encoder finishes, status 1.
    std::optional<SignalPrint> firstRead;
};

// Told how far a read has got through the input, from 0 to 1.
using ReadProgress = std::function<void(double)>;

// Reads `input` to its end through the chain into `encoder`, finishing it.
void ConvertInto(AudioInput& input, const Shaping& shaping, EncodingStage& encoder, const ReadProgress& progress = {});

// Reads `input` to its end through the chain up to 8000 Hz mono, measured
// instead of encoded: the first read of --normalize and --trim.
SignalPrint Measure(AudioInput& input, SignalScan& scan, const ReadProgress& progress = {});

}  // namespace tonvelk
