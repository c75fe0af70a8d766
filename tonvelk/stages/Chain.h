#pragma once

#include "codec/Adpcm.h"
#include "stages/SignalScan.h"

#include <cstdint>
#include <optional>

namespace tonvelk {

class EncodingStage;
class SoundFileReader;
class WavReader;

// The rate the device plays.
constexpr double kOutputRate = kAdpcmSampleRate;

// What happens to the 8000 Hz mono signal on its way to the encoder. The
// defaults change nothing, and a stage with nothing to do is left out.
struct Shaping {
    // The level: a factor applied in float, before rounding to 16 bits.
    float level = 1.0f;
    // The samples trimming keeps; all when not set.
    std::optional<SampleRange> keep;
    // The length a first read found; a second read that gives another
    // (the file changed in between) is refused.
    std::optional<std::uint64_t> samples;
};

// 16-bit mono 8000 Hz PCM straight from our WAV reader to the encoder: no
// stage between them unless `shaping` asks for one, so the output is exactly
// what the samples encode to.
void ConvertExact(WavReader& reader, EncodingStage& encoder, const Shaping& shaping = {});

// Everything else: reader -> mono mix -> 8000 Hz -> level -> 16-bit -> trim
// -> encoder. A stage with nothing to do is left out: mono input skips the
// mix, 8000 Hz input the resampler.
void ConvertAny(SoundFileReader& reader, EncodingStage& encoder, const Shaping& shaping = {});

// The first read for --normalize, --loudness and --trim: the same chain up
// to 8000 Hz mono, measured into `scan` instead of encoded.
void ScanExact(WavReader& reader, SignalScan& scan);
void ScanAny(SoundFileReader& reader, SignalScan& scan);

}  // namespace tonvelk
