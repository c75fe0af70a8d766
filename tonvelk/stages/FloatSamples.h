#pragma once

#include <cstdint>
#include <span>

namespace tonvelk {

// The per-sample loops that turn what libsndfile hands out into the chain's
// float samples (full scale at +-1). Written so the compiler vectorises them.

// 16-bit samples as floats, x / 32768: what libsndfile's own conversion
// gives, far faster. `out` holds at least in.size() samples.
void FromPcm16(std::span<const std::int16_t> in, std::span<float> out);

// Samples stored as floats may hold anything. A NaN or an infinity would
// spread through the resampler's filter, and a huge value could overflow in
// it: NaN becomes silence and the rest is clipped at 60 dB over full scale,
// room enough, as anything past full scale clips at 16 bits anyway.
void TameFloats(std::span<float> samples);

}  // namespace tonvelk
