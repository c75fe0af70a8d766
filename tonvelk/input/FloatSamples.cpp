/*
 * Rewrites samples in place in one pass, keeping no state between calls.
 */
#include "input/FloatSamples.h"

#include <algorithm>
#include <cmath>

namespace tonvelk {

std::size_t TameFloats(std::span<float> samples)
{
    constexpr float kLimit = 1e20f;
    std::size_t nonFinite = 0;
    for (float& value : samples) {
        if (std::isfinite(value)) {
            value = std::clamp(value, -kLimit, kLimit);
        } else {
            ++nonFinite;
            // NaN is tested first, since copysign would turn it into full scale.
            value = std::isnan(value) ? 0.0f : std::copysign(1.0f, value);
        }
    }
    return nonFinite;
}

}  // namespace tonvelk
