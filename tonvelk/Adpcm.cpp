#include "Adpcm.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tonvelk {
namespace {

// How far the prediction moves for each code, in eighths of a step:
// codes 0-7 move up by 1, 3, ..., 15 eighths, codes 8-15 move down alike.
constexpr std::array<std::int32_t, 16> kDeltaEighths = {1,  3,  5,  7,  9,  11,  13,  15,
                                                         -1, -3, -5, -7, -9, -11, -13, -15};

// How the step changes after each magnitude, in 256ths: small magnitudes shrink
// it to 230/256, large ones grow it up to 614/256.
constexpr std::array<std::int32_t, 8> kStepScale256 = {230, 230, 230, 230, 307, 409, 512, 614};

constexpr std::int32_t kMinStep = 127;
constexpr std::int32_t kMaxStep = 24576;

void Advance(AdpcmState& state, unsigned nibble)
{
    // s * D / 8 rounds toward zero, which C++ integer division does for both signs.
    state.predictor = std::clamp(state.predictor + state.step * kDeltaEighths[nibble] / 8,
                                 std::int32_t{-32768}, std::int32_t{32767});
    // s * S is never negative, so the shift is the floor of the division by 256.
    state.step = std::clamp((state.step * kStepScale256[nibble & 7u]) >> 8, kMinStep, kMaxStep);
}

// The magnitude is min(7, floor(4|d| / s)). Comparing 4|d| against 4s, 2s and s
// in turn finds its three bits without a division; anything from 8s up ends at 7.
unsigned Quantise(std::int32_t difference, std::int32_t step)
{
    std::int32_t rest = 4 * (difference < 0 ? -difference : difference);
    unsigned magnitude = 0;
    if (rest >= 4 * step) {
        magnitude += 4;
        rest -= 4 * step;
    }
    if (rest >= 2 * step) {
        magnitude += 2;
        rest -= 2 * step;
    }
    if (rest >= step) {
        magnitude += 1;
    }
    return magnitude;
}

}  // namespace

std::uint8_t EncodeSample(AdpcmState& state, std::int16_t sample)
{
    const std::int32_t difference = sample - state.predictor;
    const unsigned nibble = Quantise(difference, state.step) | (difference < 0 ? 8u : 0u);
    Advance(state, nibble);
    return static_cast<std::uint8_t>(nibble);
}

std::int16_t DecodeNibble(AdpcmState& state, std::uint8_t nibble)
{
    Advance(state, nibble & 0x0Fu);
    return static_cast<std::int16_t>(state.predictor);
}

std::size_t AdpcmEncoder::Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out)
{
    assert(out.size() >= MaxEncodedSize(samples.size()));
    std::size_t written = 0;
    std::size_t i = 0;
    if (hasPending_ && !samples.empty()) {
        out[written++] = static_cast<std::uint8_t>(pending_ | (EncodeSample(state_, samples[0]) << 4));
        hasPending_ = false;
        i = 1;
    }
    for (; i + 1 < samples.size(); i += 2) {
        const std::uint8_t low = EncodeSample(state_, samples[i]);
        const std::uint8_t high = EncodeSample(state_, samples[i + 1]);
        out[written++] = static_cast<std::uint8_t>(low | (high << 4));
    }
    if (i < samples.size()) {
        pending_ = EncodeSample(state_, samples[i]);
        hasPending_ = true;
    }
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
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = DecodeNibble(state_, bytes[i]);
        out[2 * i + 1] = DecodeNibble(state_, static_cast<std::uint8_t>(bytes[i] >> 4));
    }
}

}  // namespace tonvelk
