#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tonvelk {

// The state both directions of the 4-bit ADPCM share: the predicted sample and
// the current step size. Every file starts from the same state.
struct AdpcmState {
    std::int32_t predictor = 0;
    std::int32_t step = 127;
};

// Encodes one sample: returns its 4-bit code and advances the state exactly as
// the decoder will, so encoder and decoder never drift apart.
std::uint8_t EncodeSample(AdpcmState& state, std::int16_t sample);

// Applies one 4-bit code (only the low four bits count) and returns the sample
// it stands for.
std::int16_t DecodeNibble(AdpcmState& state, std::uint8_t nibble);

// Streaming encoder: two samples a byte, the earlier one in the low four bits.
// Blocks may have any length; an odd sample is carried over to the next block.
class AdpcmEncoder {
public:
    // Encodes `samples` into `out`, which must hold at least
    // MaxEncodedSize(samples.size()) bytes; returns the number of bytes written.
    std::size_t Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out);

    // Writes the held-over odd sample, if any, with zero in the high four bits.
    // Returns the number of bytes written (0 or 1).
    std::size_t Finish(std::span<std::uint8_t> out);

    static constexpr std::size_t MaxEncodedSize(std::size_t samples) { return samples / 2 + 1; }

private:
    AdpcmState state_;
    std::uint8_t pending_ = 0;  // low nibble waiting for its partner
    bool hasPending_ = false;
};

// Streaming decoder: every byte gives two samples, low four bits first.
class AdpcmDecoder {
public:
    // `out` must hold 2 * bytes.size() samples.
    void Decode(std::span<const std::uint8_t> bytes, std::span<std::int16_t> out);

private:
    AdpcmState state_;
};

}  // namespace tonvelk
