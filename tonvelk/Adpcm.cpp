#include "Adpcm.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tonvelk {
namespace {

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
// ones when the code moves down (bit 3 set) and 0 otherwise. This is the
// decoder's form of the update; EncodeOne computes the same state in an order
// that keeps its per-sample chain short.
inline void Advance(AdpcmState& state, std::int32_t magnitude, std::int32_t downMask)
{
    // trunc(s * D / 8) moves by the same amount up or down, so it is computed
    // on the magnitude (never negative, so the shift is the division).
    const std::int32_t move = (state.step * (2 * magnitude + 1)) >> 3;
    // Both directions are worked out and one is picked with the mask, not a
    // branch: the sign changes unpredictably from sample to sample.
    const std::int32_t up = std::min(state.predictor + move, std::int32_t{32767});
    const std::int32_t down = std::max(state.predictor - move, std::int32_t{-32768});
    state.predictor = up ^ ((up ^ down) & downMask);
    state.step = std::clamp((state.step * kStepScale256[static_cast<std::size_t>(magnitude)]) >> 8, kMinStep, kMaxStep);
}

// The encoder's speed is bound by one dependency chain: the predictor and step
// of a sample must be known before the next sample can start, and nothing else
// runs beside it. So EncodeOne keeps that chain short without adding much
// work: whatever depends on the step alone is worked out while the magnitude is
// still being found, and as little as possible waits for the magnitude.
//
// The magnitude is min(7, floor(4|d| / s)): the number of the multiples s, 2s,
// ..., 7s that 4|d| reaches. Comparing instead of dividing is exact, and the
// seven comparisons do not wait on each other.
//
// "always_inline": the loops below call this twice per byte, and folding it in
// keeps the state in registers; the compiler would otherwise leave it a call.
[[gnu::always_inline]] inline std::uint8_t EncodeOne(AdpcmState& state, std::int16_t sample)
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
    const std::int32_t limit = 32767 - downMask;          // 32767, or 32768 going down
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
    const auto growth = [s](std::size_t m) { return (kStepScale256[m] - kStepScale256[m - 1]) * s; };
    const std::int32_t scaled = (kStepScale256[0] * s + (-reaches4 & growth(4))) +
                                ((-reaches5 & growth(5)) + ((-reaches6 & growth(6)) + (-reaches7 & growth(7))));
    state.step = std::clamp(scaled >> 8, kMinStep, kMaxStep);

    return static_cast<std::uint8_t>(magnitude | (downMask & static_cast<std::int32_t>(kNegative)));
}

inline std::int16_t DecodeOne(AdpcmState& state, std::uint8_t nibble)
{
    Advance(state, nibble & 7, (nibble & kNegative) != 0 ? -1 : 0);
    return static_cast<std::int16_t>(state.predictor);
}

}  // namespace

std::uint8_t EncodeSample(AdpcmState& state, std::int16_t sample)
{
    return EncodeOne(state, sample);
}

std::int16_t DecodeNibble(AdpcmState& state, std::uint8_t nibble)
{
    return DecodeOne(state, nibble);
}

std::size_t AdpcmEncoder::Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out)
{
    assert(out.size() >= MaxEncodedSize(samples.size()));
    // The state lives in a local while the loop runs: stores through `out` may
    // alias any object, which would otherwise force it through memory on every
    // sample, right on the loop's critical path.
    AdpcmState state = state_;
    std::size_t written = 0;
    std::size_t i = 0;
    if (hasPending_ && !samples.empty()) {
        out[written++] = static_cast<std::uint8_t>(pending_ | (EncodeOne(state, samples[0]) << 4));
        hasPending_ = false;
        i = 1;
    }
    for (; i + 1 < samples.size(); i += 2) {
        const std::uint8_t low = EncodeOne(state, samples[i]);
        const std::uint8_t high = EncodeOne(state, samples[i + 1]);
        out[written++] = static_cast<std::uint8_t>(low | (high << 4));
    }
    if (i < samples.size()) {
        pending_ = EncodeOne(state, samples[i]);
        hasPending_ = true;
    }
    state_ = state;
    return written;
}

std::size_t AdpcmEncoder::Finish(std::span<std::uint8_t> out)
{
    if (!hasPending_) {
        return 0;
    }
    assert(!out.empty());
    out[0] = pending_;
    hasPending_ = false;
    return 1;
}

void AdpcmDecoder::Decode(std::span<const std::uint8_t> bytes, std::span<std::int16_t> out)
{
    assert(out.size() >= 2 * bytes.size());
    AdpcmState state = state_;  // kept out of memory in the loop, as in the encoder
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = DecodeOne(state, bytes[i]);
        out[2 * i + 1] = DecodeOne(state, static_cast<std::uint8_t>(bytes[i] >> 4));
    }
    state_ = state;
}

}  // namespace tonvelk
