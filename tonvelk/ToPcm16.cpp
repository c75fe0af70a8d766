#include "ToPcm16.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tonvelk {

void ToPcm16(std::span<const float> in, std::span<std::int16_t> out)
{
    assert(out.size() >= in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Clipped before rounding, so the conversion to an integer is always
        // in range. The readers never pass on a NaN.
        const float scaled = std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(std::lrint(scaled));
    }
}

}  // namespace tonvelk
