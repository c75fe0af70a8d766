/*
 * Multiplies each sample by 1/32768, a power of two, so no float is rounded: -32768 becomes -1.0,
 * 16384 becomes 0.5.
 */
#include "common/FromPcm16.h"

#include "common/SoundLevels.h"

#include <cassert>

namespace tonvelk {

void FromPcm16(std::span<const std::int16_t> in, std::span<float> out)
{
    assert(out.size() >= in.size());
    const std::int16_t* from = in.data();
    float* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        to[i] = static_cast<float>(from[i]) * (1.0f / kFullScale);
    }
}

}  // namespace tonvelk
