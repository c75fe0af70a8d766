// Shaped noise: the frame analysis on the sounds that could break it, and
// the point of it all, noise that follows the signal's spectrum.

#include "codec/NoiseWeighting.h"
#include "codec/SearchEncoder.h"
#include "support/Decoding.h"
#include "support/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

using Window = std::array<std::int16_t, FrameAnalysis::kWindow>;

// A frame's filter must be usable whatever the sound: h[0] = 1, finite and
// of a sane size (a filter blown up by a degenerate prediction would make
// the search's costs meaningless).
void ExpectUsable(const WeightingFilter& filter, const std::string& what)
{
    EXPECT_EQ(filter.response[0], 1.0f) << what;
    for (const float h : filter.response) {
        EXPECT_TRUE(std::isfinite(h)) << what;
        EXPECT_LT(std::abs(h), 64.0f) << what;
    }
    EXPECT_TRUE(std::isfinite(filter.whiteGain)) << what;
    EXPECT_GE(filter.whiteGain, 1.0) << what;
}

TEST(FrameAnalysis, GivesUsableFiltersOnSilenceAClickAndAFullScaleSquare)
{
    Window click{};
    click[FrameAnalysis::kBefore + 20] = 32767;
    Window square{};
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = (i / 4) % 2 != 0 ? std::int16_t{32767} : std::int16_t{-32768};
    }
    const struct {
        const char* name;
        Window window;
    } cases[] = {{"silence", Window{}}, {"click", click}, {"full_scale_square", square}};
    for (const auto& c : cases) {
        FrameAnalysis analysis;
        for (int frame = 0; frame < 3; ++frame) {
            ExpectUsable(analysis.Next(c.window), std::string(c.name) + " frame " + std::to_string(frame));
        }
    }
    // Silence has nothing to shape the noise by: the filter passes the error
    // as it is, and, quiet, counts as changing, so the weighting is the mild one.
    FrameAnalysis analysis;
    const WeightingFilter silent = analysis.Next(Window{});
    EXPECT_FALSE(silent.strong);
    for (std::size_t u = 1; u < silent.response.size(); ++u) {
        EXPECT_EQ(silent.response[u], 0.0f) << u;
    }
}

// A click or a short burst is over before the noise the search leaves after
// it, so nothing masks that noise: a frame that is one is not weighted. The
// same alternation over the whole frame is weighted.
TEST(FrameAnalysis, WeighsNoFrameThatIsABurst)
{
    const auto alternating = [](std::size_t from, std::size_t count) {
        Window window{};
        for (std::size_t i = from; i < from + count; ++i) {
            window[i] = i % 2 == 0 ? std::int16_t{12000} : std::int16_t{-12000};
        }
        return window;
    };
    Window click{};
    click[FrameAnalysis::kBefore + 100] = 20000;
    const struct {
        const char* name;
        Window window;
        bool weighted;
    } cases[] = {
        {"click", click, false},
        {"burst_of_6", alternating(FrameAnalysis::kBefore + 40, 6), false},
        {"burst_at_the_frames_end", alternating(FrameAnalysis::kBefore + kFrameSamples - 3, 6), false},
        {"alternation_through_the_frame", alternating(0, FrameAnalysis::kWindow), true},
    };
    for (const auto& c : cases) {
        // After a steady tone, whose strong weighting the burst must not get.
        FrameAnalysis analysis;
        Window tone{};
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(0.3 * static_cast<double>(i))));
        }
        for (int frame = 0; frame < 3; ++frame) {
            analysis.Next(tone);
        }
        const WeightingFilter filter = analysis.Next(c.window);
        ExpectUsable(filter, c.name);
        const bool weighted = std::any_of(filter.response.begin() + 1, filter.response.end(),
                                          [](float h) { return h != 0.0f; });
        EXPECT_EQ(weighted, c.weighted) << c.name;
        EXPECT_TRUE(weighted || !filter.strong) << c.name;
    }
}

// Power of `signal` within `width` Hz of `frequency`, from its DFT over the
// whole length (a Hann window keeps the strong low tone's leakage out).
double BandPower(const std::vector<double>& signal, double frequency, double width)
{
    const std::size_t n = signal.size();
    double power = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = 8000.0 * static_cast<double>(k) / static_cast<double>(n);
        if (std::abs(f - frequency) > width) {
            continue;
        }
        double re = 0.0, im = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(t) / static_cast<double>(n));
            const double a = 2 * std::numbers::pi * static_cast<double>(k * t) / static_cast<double>(n);
            re += w * signal[t] * std::cos(a);
            im -= w * signal[t] * std::sin(a);
        }
        power += re * re + im * im;
    }
    return power;
}

// A loud low tone with a quiet high one: flat noise lies evenly over the
// spectrum; shaped noise follows the signal's spectrum: it rises under the
// loud tone and falls where there is no signal, between the tones. (Under
// the quiet tone, a peak of the spectrum too, it rises a little, and stays
// under it: that is what shaping is for.)
TEST(ShapedNoise, FollowsTheSignalsSpectrum)
{
    constexpr std::size_t kLength = 8000;
    std::vector<std::int16_t> samples(kLength);
    for (std::size_t t = 0; t < kLength; ++t) {
        const double s = static_cast<double>(t) / 8000.0;
        samples[t] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2 * std::numbers::pi * 300.0 * s) +
                                                           300.0 * std::sin(2 * std::numbers::pi * 3000.0 * s)));
    }
    struct Bands {
        double low;    // under the loud tone
        double empty;  // between the tones
    };
    const auto noiseIn = [&samples](NoiseShaping shaping) {
        SearchEncoder encoder(SearchEncoder::kHighPaths, shaping);
        const std::vector<std::int16_t> decoded = fixtures::DecodeAdpcm(fixtures::EncodeAll(encoder, samples));
        // The second half: past the start, where every path begins at the
        // smallest step, and not more than a slow DFT needs.
        std::vector<double> noise;
        for (std::size_t t = kLength / 2; t < kLength; ++t) {
            noise.push_back(static_cast<double>(samples[t]) - decoded[t]);
        }
        return Bands{BandPower(noise, 300.0, 100.0), BandPower(noise, 1750.0, 450.0)};
    };
    const Bands flat = noiseIn(NoiseShaping::Flat);
    const Bands shaped = noiseIn(NoiseShaping::Shaped);
    const auto db = [](double ratio) { return 10.0 * std::log10(ratio); };
    EXPECT_GT(db(flat.empty / shaped.empty), 3.0) << "falls between the tones";
    EXPECT_GT(db(shaped.low / flat.low), 2.0) << "rises under the loud tone";
}

}  // namespace
}  // namespace tonvelk
