#include "stages/ToPcm16.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tonvelk {

void ToPcm16(std::span<const float> in, std::span<std::int16_t> out)
{
    assert(out.size() >= in.size());
    const float* from = in.data();
    std::int16_t* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Clipped before rounding, so the conversion to an integer is always
        // in range (the readers never pass on a NaN). Rounded half away from
        // zero by adding a signed half and truncating: plain arithmetic the
        // compiler turns into vector instructions, where lrint is a call.
        const float scaled = std::clamp(from[i] * kFullScale, -kFullScale, kFullScale - 1.0f);
        to[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(scaled + std::copysign(0.5f, scaled)));
    }
}

}  // namespace tonvelk
