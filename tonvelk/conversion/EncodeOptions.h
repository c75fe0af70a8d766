#pragma once

#include "common/SoundLevels.h"
#include "conversion/EncoderChoice.h"

#include <optional>
#include <variant>

namespace tonvelk {

// The level a conversion gives the 8000 Hz signal: one of these at most.
struct GainLevel {
    double db = 0.0;  // changed by that many decibels
};
struct NormalizeLevel { };  // the highest peak brought to -1 dBFS
struct LoudnessLevel {
    double lufs = 0.0;  // the integrated loudness brought to that many LUFS
};
using LevelChoice = std::variant<std::monostate, GainLevel, NormalizeLevel, LoudnessLevel>;

// Where trimming drops the quiet at the start and at the end: below `db`
// dBFS, or with `belowPeak` that many dB below the peak.
struct TrimChoice {
    double db = kSilenceDb;
    bool belowPeak = false;
};

// How a sound file is encoded: what the command line asks of the unit, in
// a header of its own below both, so that neither reaches up.
struct EncodeOptions {
    // Take only 16-bit mono 8000 Hz PCM WAV, refusing everything else.
    bool strict = false;
    EncoderKind encoder = EncoderKind::High;
    NoiseShaping noise = NoiseShaping::Shaped;  // for the searches (High, Best)
    LevelChoice level;
    std::optional<TrimChoice> trim;
};

// Whether `level` aims at what the sound measures (--normalize, --loudness),
// rather than at a change given in decibels.
inline bool AimsAtAMeasure(const LevelChoice& level)
{
    return std::holds_alternative<NormalizeLevel>(level) || std::holds_alternative<LoudnessLevel>(level);
}

// Whether `level` is one --report and --analyze tell the gain of: any but
// none and a gain of 0 dB.
inline bool ChangesLevel(const LevelChoice& level)
{
    const GainLevel* gain = std::get_if<GainLevel>(&level);
    return !std::holds_alternative<std::monostate>(level) && (gain == nullptr || gain->db != 0.0);
}

}  // namespace tonvelk
