#pragma once

#include <cstddef>
#include <span>

namespace tonvelk {

// Samples stored as floats may hold anything. A NaN or an infinity would
// spread through the resampler's filter, and a huge value could overflow in
// it: an infinity becomes full scale of its sign and NaN silence (a broken
// sample, not a level: it must not steer --normalize or --loudness), and the
// rest is clipped at 1e20 (400 dB over full scale), far from any real
// recording and far from a float's overflow (3.4e38) after the filter and
// the largest gain. Nothing a real file holds is touched, so --normalize
// measures and brings down a file far beyond full scale without clipping it.
// Returns how many samples were not finite, for a warning.
std::size_t TameFloats(std::span<float> samples);

}  // namespace tonvelk
