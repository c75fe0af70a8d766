#pragma once

#include "common/SoundLevels.h"
#include "conversion/EncoderChoice.h"

#include <optional>

namespace tonvelk {

// How a sound file is encoded: what the command line asks of the unit, in
// a header of its own below both, so that neither reaches up.
struct EncodeOptions {
    // Take only 16-bit mono 8000 Hz PCM WAV, refusing everything else.
    bool strict = false;
    EncoderKind encoder = EncoderKind::High;
    NoiseShaping noise = NoiseShaping::Shaped;  // for the searches (High, Best)
    // The level: `gainDb` decibels, or with `normalize` the highest peak of
    // the 8000 Hz signal brought to -1 dBFS, or with `loudnessLufs` its
    // integrated loudness brought to that many LUFS. One of them at most.
    double gainDb = 0.0;
    bool normalize = false;
    std::optional<double> loudnessLufs;
    // Drop the quiet (below `trimDb` dBFS, or with `trimRelative` that many
    // dB below the peak) at the start and at the end.
    bool trim = false;
    double trimDb = kSilenceDb;
    bool trimRelative = false;
};

}  // namespace tonvelk
