#pragma once

#include <cstdint>
#include <span>

namespace tonvelk {

// Turns float samples (full scale at +-1) into 16-bit ones: rounded to the
// nearest step (halves away from zero), and clipped at the 16-bit limits. `out` holds in.size()
// samples.
void ToPcm16(std::span<const float> in, std::span<std::int16_t> out);

}  // namespace tonvelk
