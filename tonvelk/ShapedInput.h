#pragma once

#include "ConversionChain.h"
#include "common/ConversionError.h"
#include "input/AudioInput.h"

#include <memory>

namespace tonvelk {

class ByteSource;
struct EncodeOptions;

// An input ready for conversion, with the shaping its options call for.
struct ShapedInput {
    std::unique_ptr<AudioInput> audio;
    Shaping shaping;
};

// Whether `options` need the whole signal measured before the first sample
// is encoded: --normalize and --trim.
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

}  // namespace tonvelk
