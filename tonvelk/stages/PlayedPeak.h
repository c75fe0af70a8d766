#pragma once

#include "codec/Adpcm.h"
#include "stages/Loudness.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// The peak of what the device plays: encoded bytes decoded as they come and
// measured, on the samples or (with `truePeak`) between them too. A 4-bit
// coder overshoots at steep edges, so this peak can be higher than the one
// of the samples encoded.
class PlayedPeak {
public:
    explicit PlayedPeak(bool truePeak);

    // Takes the next encoded bytes (a ByteWriter's bytes).
    void Take(std::span<const std::uint8_t> bytes);
    // Full scale at 1.
    double Peak() const;
    // The integrated loudness of what it took, with `truePeak` only.
    std::optional<double> Lufs() const;

private:
    AdpcmDecoder decoder_;
    std::vector<std::int16_t> decoded_;
    int peak_ = 0;
    std::optional<LoudnessMeter> meter_;
};

}  // namespace tonvelk
