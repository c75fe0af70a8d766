#pragma once

#include "common/ConversionError.h"
#include "conversion/ConversionChain.h"
#include "conversion/EncodeOptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvelk {

// What --analyze tells of a sound file: the file as it is, and the 8000 Hz
// mono signal a conversion encodes, measured in the one read a conversion's
// measuring pass makes.
struct Analysis {
    // Of the file: its length, sample rate and channels.
    double seconds = 0.0;
    double rate = 0.0;
    std::size_t channels = 0;
    // Of the 8000 Hz mono signal: its peak (dBFS) and true peak (dBTP), -inf
    // for silence; integrated loudness (LUFS, none for silence) and loudness
    // range (LU), EBU R128.
    double peakDb = 0.0;
    double truePeakDb = 0.0;
    std::optional<double> lufs;
    double rangeLu = 0.0;
    // The quiet at either end, below the --trim threshold (its own, or
    // -60 dBFS without --trim), in 8000 Hz samples, and that threshold.
    std::uint64_t silentStart = 0;
    std::uint64_t silentEnd = 0;
    TrimChoice trim;
    std::uint64_t samples = 0;  // at 8000 Hz
    // With --gain, --normalize or --loudness: the level a conversion would
    // apply before it checks the peak the device plays, in dB.
    std::optional<double> gainDb;
    // With --normalize or --loudness: silent, so a conversion leaves it as it is.
    bool leftSilent = false;
};

// Opens `input` (as a conversion would, with `options.strict`) and measures
// it, telling `progress` how far; its problems go to `warn`. Throws
// ConversionError.
Analysis AnalyzeSoundFile(const std::string& input, const EncodeOptions& options, const WarningSink& warn,
                          const ReadProgress& progress);

}  // namespace tonvelk
