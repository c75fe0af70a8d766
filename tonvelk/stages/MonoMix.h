#pragma once

#include <cstddef>
#include <span>

namespace tonvelk {

// Averages the channels of each interleaved frame of `frames` into one sample
// of `mono` (which holds frames.size() / channels samples). In floating point,
// so nothing clips and no channel is lost.
void MixToMono(std::span<const float> frames, std::size_t channels, std::span<float> mono);

}  // namespace tonvelk
