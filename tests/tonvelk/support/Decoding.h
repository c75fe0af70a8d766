#pragma once

// What the decoder plays for an encoded stream, and how close that is to the
// sound that went in: shared by the codec tests and the benchmarks.

#include "codec/Adpcm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tonvelk::fixtures {

// The samples our decoder plays for `bytes`: two a byte.
inline std::vector<std::int16_t> DecodeAdpcm(std::span<const std::uint8_t> bytes)
{
    std::vector<std::int16_t> samples(2 * bytes.size());
    AdpcmDecoder().Decode(bytes, samples);
    return samples;
}

// Signal to noise of `decoded` against `original`, in dB, over the original's
// length; `decoded` must be at least as long. A perfect copy counts as noise
// of one, so silence and exact copies give a finite figure.
inline double SignalToNoiseDb(std::span<const std::int16_t> original, std::span<const std::int16_t> decoded)
{
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const double e = static_cast<double>(original[i]) - decoded[i];
        signal += static_cast<double>(original[i]) * original[i];
        noise += e * e;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

}  // namespace tonvelk::fixtures
