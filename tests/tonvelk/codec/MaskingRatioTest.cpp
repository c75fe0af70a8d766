// The perceptual benchmark's second judge, the noise-to-mask ratio, on two
// cases worked out by hand: the same white noise masked under a loud tone
// and heard alone.

#include "MaskingRatio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tonvelk::bench {
namespace {

// White noise of -80 dB (RMS against full scale) is 92 - 80 + 3 = 15 dB SPL,
// about 10 dB SPL of it between 2.7 and 4 kHz, the last three Bark bands,
// where the threshold in quiet is about -5 dB SPL: alone, those bands are
// some 30 times over it and the mean over the 18 bands near +5 dB. A tone of
// -6 dBFS (86 dB SPL) at 3 kHz masks its own band down to about
// 86 - (14.5 + 16) = 56 dB SPL and, spread, its neighbours far above 10 dB
// SPL; the bands below are under the threshold in quiet either way.
TEST(MaskingRatio, WhiteNoiseIsMaskedUnderALoudToneAndHeardAlone)
{
    constexpr std::size_t kLength = 16000;
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0.0, 32767.0 * std::pow(10.0, -80.0 / 20.0));
    std::vector<std::int16_t> tone(kLength), toneWithNoise(kLength), silence(kLength, 0), noise(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = 32767.0 * std::pow(10.0, -6.0 / 20.0) *
                         std::sin(2 * std::numbers::pi * 3000.0 * static_cast<double>(i) / 8000.0);
        const double n = gauss(random);
        tone[i] = static_cast<std::int16_t>(std::lround(t));
        toneWithNoise[i] = static_cast<std::int16_t>(std::lround(t + n));
        noise[i] = static_cast<std::int16_t>(toneWithNoise[i] - tone[i]);
    }
    EXPECT_LT(NoiseToMaskRatioDb(tone, toneWithNoise), -3.0) << "under the tone";
    EXPECT_GT(NoiseToMaskRatioDb(silence, noise), 3.0) << "alone";
}

}  // namespace
}  // namespace tonvelk::bench
