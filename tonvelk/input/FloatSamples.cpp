#include "input/FloatSamples.h"

#include <algorithm>
#include <cmath>

namespace tonvelk {

void TameFloats(std::span<float> samples)
{
    constexpr float kLimit = 1e20f;
    for (float& value : samples) {
        value = std::isnan(value) ? 0.0f : std::clamp(value, -kLimit, kLimit);
    }
}

}  // namespace tonvelk
