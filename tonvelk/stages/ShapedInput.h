#pragma once

#include "Conversion.h"
#include "input/AudioInput.h"
#include "stages/Chain.h"

#include <memory>

namespace tonvelk {

class ByteSource;

// An input ready for conversion, with the shaping its options call for.
struct ShapedInput {
    std::unique_ptr<AudioInput> audio;
    Shaping shaping;
};

// Works out the level and trimming `options` ask for of `audio`, freshly
// opened from `source` (see OpenAudioInput). --normalize and --trim need to know the whole signal
// before the first sample is encoded: the input is then read once to measure
// it and opened again for the conversion, so memory stays flat at the cost
// of a second read. A file silent throughout that --trim empties is reported
// to `warn`.
ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn);

}  // namespace tonvelk
