#pragma once

#include <cstdint>
#include <span>

namespace tonvelk {

// 16-bit samples as floats, x / kFullScale: what libsndfile's own conversion
// gives, far faster. The reader of 16-bit files and the level stage on the
// exact path both use it, so the two agree to the bit. Written so the
// compiler vectorises it. `out` holds at least in.size() samples.
void FromPcm16(std::span<const std::int16_t> in, std::span<float> out);

}  // namespace tonvelk
