/*
 * Prepares samples for the float stages, one value at a time and with no state between calls.
 */
#include "stages/FloatSamples.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tonvelk {

void FromPcm16(std::span<const std::int16_t> in, std::span<float> out)
{
    assert(out.size() >= in.size());
    const std::int16_t* from = in.data();
    float* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // -32768 becomes exactly -1, and 32767 stays just below 1.
        to[i] = static_cast<float>(from[i]) * (1.0f / 32768.0f);
    }
}

void TameFloats(std::span<float> samples)
{
    constexpr float kLimit = 1000.0f;
    for (float& value : samples) {
        // NaN is tested first because clamp would let it through.
        value = std::isnan(value) ? 0.0f : std::clamp(value, -kLimit, kLimit);
    }
}

}  // namespace tonvelk
