#pragma once

#include <cstdint>
#include <span>

namespace tonvelk::bench {

// The second judge of the perceptual benchmark, written apart from PEAQ: the
// noise-to-mask ratio of a coded 8 kHz signal against its reference, in dB
// (below 0: the noise lies under what the signal and the threshold of hearing
// mask; every 6 dB more is twice the noise's amplitude past that). The model,
// in bench/README.md: 32 ms Hann frames, 18 one-Bark bands, Schroeder's
// spreading function, Johnston's tonality offset, Terhardt's threshold in
// quiet with full scale at 92 dB SPL; the ratio of each band's noise to its
// mask, averaged over the bands and the frames as powers. The two signals
// have the same length.
double NoiseToMaskRatioDb(std::span<const std::int16_t> reference, std::span<const std::int16_t> coded);

}  // namespace tonvelk::bench
