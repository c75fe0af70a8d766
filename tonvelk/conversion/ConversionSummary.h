#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace tonvelk {

// What a conversion turned out: what --report tells.
struct ConversionSummary {
    std::uint64_t samples = 0;  // encoded at 8000 Hz
    std::uint64_t bytes = 0;  // written to the output
    double signalEnergy = 0.0;  // the sum of the encoded samples' squares
    std::uint64_t squaredError = 0;  // the sum of (sample - decoded sample)²
    // With --trim: the samples cut at the start and at the end.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> cut{};
    // With --gain, --normalize or --loudness: the level applied, in dB.
    std::optional<double> gainDb{};
    // From the searches: the error weighted as shaped noise weighs it,
    // whether or not the noise was shaped (SearchEncoder::WeightedNoise).
    std::optional<double> weightedNoise{};
    // With --loudness: what the device plays, decoded and measured, its
    // integrated loudness in LUFS (none for silence) and true peak in dBTP.
    struct Loudness {
        std::optional<double> lufs;
        double truePeakDb = 0.0;
    };
    std::optional<Loudness> achieved{};
    // With --normalize or --loudness: the input was silent (no 400 ms at
    // -70 LUFS or above) and so left at its own level.
    bool leftSilent = false;
};

}  // namespace tonvelk
