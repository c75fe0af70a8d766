#pragma once

#include "ConversionError.h"
#include "ConversionReport.h"
#include "stages/EncodingStage.h"

#include <optional>
#include <string>

namespace tonvelk {

// How a sound file is encoded.
struct EncodeOptions {
    // Take only 16-bit mono 8000 Hz PCM WAV, refusing everything else.
    bool strict = false;
    EncoderKind encoder = EncoderKind::High;
    // The level: `gainDb` decibels, or with `normalize` the highest peak of
    // the 8000 Hz signal brought to -1 dBFS, or with `loudnessLufs` its
    // integrated loudness brought to that many LUFS. One of them at most.
    double gainDb = 0.0;
    bool normalize = false;
    std::optional<double> loudnessLufs;
    // Drop the quiet (below `trimDb` dBFS) at the start and at the end.
    bool trim = false;
    double trimDb = -60.0;
};

// Encodes the sound file `input` into headerless 4-bit ADPCM at `output`:
// mixed to mono and resampled to 8000 Hz as needed. `output` is "-" for
// standard output, or a path (see OpenOutputFile). Throws ConversionError; a
// file `output` is then neither created nor changed, while a stream keeps
// what it was sent. Problems the conversion works around go to `warn`.
// Returns what came out.
ConversionSummary EncodeSoundFile(const std::string& input, const std::string& output, const EncodeOptions& options,
                     const WarningSink& warn);

// Decodes the 4-bit ADPCM file `input` into a 16-bit mono 8000 Hz WAV file at
// `output`, with the same guarantees.
void DecodeAdpcmFile(const std::string& input, const std::string& output);

}  // namespace tonvelk
