#pragma once

#include "common/SoundLevels.h"

#include <algorithm>
#include <array>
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

namespace detail {

// How far the prediction moves for each code, in eighths of a step, is
// D = {1, 3, ..., 15, -1, -3, ..., -15}: the magnitude m (the low three bits)
// gives 2m + 1 eighths, and bit 3 makes the move downward.
constexpr unsigned kNegative = 8;

// How the step changes after each magnitude, in 256ths: small magnitudes shrink
// it to 230/256, large ones grow it up to 614/256.
constexpr std::array<std::int32_t, 8> kStepScale256 = {230, 230, 230, 230, 307, 409, 512, 614};

constexpr std::int32_t kMinStep = 127;
constexpr std::int32_t kMaxStep = 24576;

// Applies one code, given as its magnitude m (0-7) and a mask that is all
// ones when the code moves down (bit 3 set) and 0 otherwise, with the step
// scale kStepScale256[m] worked out by the caller. This is the decoder's form
// of the update; EncodeSample computes the same state in an order that keeps
// its per-sample chain short.
inline void AdvanceScaled(AdpcmState& state, std::int32_t magnitude, std::int32_t downMask, std::int32_t scale)
{
    // trunc(s * D / 8) moves by the same amount up or down, so it is computed
    // on the magnitude (never negative, so the shift is the division).
    const std::int32_t move = (state.step * (2 * magnitude + 1)) >> 3;
    // Both directions are worked out and one is picked with the mask, not a
    // branch: the sign changes unpredictably from sample to sample.
    const std::int32_t up = std::min(state.predictor + move, std::int32_t{32767});
    const std::int32_t down = std::max(state.predictor - move, std::int32_t{-32768});
    state.predictor = up ^ ((up ^ down) & downMask);
    state.step = std::clamp((state.step * scale) >> 8, kMinStep, kMaxStep);
}

// The decoder's update: the scale from the table, one load, which keeps the
// decoder's per-sample chain short.
inline void Advance(AdpcmState& state, std::int32_t magnitude, std::int32_t downMask)
{
    AdvanceScaled(state, magnitude, downMask, kStepScale256[static_cast<std::size_t>(magnitude)]);
}

// kStepScale256[m] as 230 plus the growth for each of 4 ... 7 that m reaches:
// comparisons instead of a table load, so that loops over many states (the
// search encoder's) vectorise.
inline std::int32_t StepScale256(std::int32_t magnitude)
{
    const auto growth = [magnitude](std::size_t k) {
        const std::int32_t reached = -static_cast<std::int32_t>(magnitude >= static_cast<std::int32_t>(k));
        return reached & (kStepScale256[k] - kStepScale256[k - 1]);
    };
    return kStepScale256[0] + growth(4) + growth(5) + growth(6) + growth(7);
}

}  // namespace detail

// Encodes one sample: returns its 4-bit code (the nearest of the sixteen) and
// advances the state exactly as the decoder will, so encoder and decoder never
// drift apart.
//
// The encoder's speed is bound by one dependency chain: the predictor and step
// of a sample must be known before the next sample can start, and nothing else
// runs beside it. So EncodeSample keeps that chain short without adding much
// work: whatever depends on the step alone is worked out while the magnitude is
// still being found, and as little as possible waits for the magnitude.
//
// The magnitude is min(7, floor(4|d| / s)): the number of the multiples s, 2s,
// ..., 7s that 4|d| reaches. Comparing instead of dividing is exact, and the
// seven comparisons do not wait on each other.
//
// "always_inline": the encoders' loops call this for every sample, and folding
// it in keeps the state in registers; the compiler would otherwise leave it a call.
[[gnu::always_inline]] inline std::uint8_t EncodeSample(AdpcmState& state, std::int16_t sample)
{
    const std::int32_t s = state.step;
    const std::int32_t p = state.predictor;
    const std::int32_t difference = sample - p;
    const std::int32_t downMask = difference < 0 ? -1 : 0;
    const std::int32_t q = 4 * (difference < 0 ? -difference : difference);
    const int reaches1 = q >= s, reaches2 = q >= 2 * s, reaches3 = q >= 3 * s, reaches4 = q >= 4 * s;
    const int reaches5 = q >= 5 * s, reaches6 = q >= 6 * s, reaches7 = q >= 7 * s;
    const std::int32_t magnitude = (reaches1 + reaches2 + reaches3) + (reaches4 + reaches5 + (reaches6 + reaches7));

    // Moving p down and clamping at -32768 is moving -p up, clamping at 32768,
    // and negating. The sign flips use the mask, known long before the move,
    // so only one clamp waits for the move, instead of both directions being
    // clamped and one picked afterwards.
    const std::int32_t from = (p ^ downMask) - downMask;  // p, or -p going down
    const std::int32_t limit = 32767 - downMask;  // 32767, or 32768 going down
    // The move trunc(s * (2m + 1) / 8) is the same up or down and never
    // negative, so the shift is the division. Adding 8 * from before the
    // (arithmetic, as C++20 defines it) shift still gives exactly from + move,
    // and 8 * from + s is ready before the magnitude, so only one addition
    // follows the multiplication.
    const std::int32_t moved = (8 * from + s + 2 * s * magnitude) >> 3;
    state.predictor = (std::min(moved, limit) ^ downMask) - downMask;

    // s * kStepScale256[m] as s * 230 plus the growth for each of the
    // thresholds 4s ... 7s reached (-reachesK is all ones then): the products
    // need only s, so no table load and no multiplication waits for the
    // magnitude.
    const auto growth = [s](std::size_t m) { return (detail::kStepScale256[m] - detail::kStepScale256[m - 1]) * s; };
    const std::int32_t scaled = (detail::kStepScale256[0] * s + (-reaches4 & growth(4))) +
                                ((-reaches5 & growth(5)) + ((-reaches6 & growth(6)) + (-reaches7 & growth(7))));
    state.step = std::clamp(scaled >> 8, detail::kMinStep, detail::kMaxStep);

    return static_cast<std::uint8_t>(magnitude | (downMask & static_cast<std::int32_t>(detail::kNegative)));
}

// Applies one 4-bit code (only the low four bits count) and returns the sample
// it stands for: the decoder's rule, which every encoder follows too.
inline std::int16_t DecodeNibble(AdpcmState& state, std::uint8_t nibble)
{
    detail::Advance(state, nibble & 7, (nibble & detail::kNegative) != 0 ? -1 : 0);
    return static_cast<std::int16_t>(state.predictor);
}

// Two codes a byte, the earlier one in the low four bits.
constexpr std::uint8_t PackCodes(std::uint8_t earlier, std::uint8_t later)
{
    return static_cast<std::uint8_t>(earlier | (later << 4));
}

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

    // The sum over the samples encoded so far of (sample - decoded sample)².
    std::uint64_t SquaredError() const { return squaredError_; }

private:
    AdpcmState state_;
    std::uint64_t squaredError_ = 0;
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
