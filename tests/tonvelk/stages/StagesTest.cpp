// The stages between a sound file and the encoder, in memory: the mono mix,
// the resampler's length and alignment, the 16-bit rounding, and the
// limiter of --loudness.

#include "stages/Limiter.h"
#include "stages/Loudness.h"
#include "stages/MonoMix.h"
#include "stages/Resampler.h"
#include "stages/ToPcm16.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tonvelk {
namespace {

TEST(MonoMix, AveragesTheChannelsWithoutClipping)
{
    const std::vector<float> stereo = {1.0f, 1.0f, 0.5f, -0.5f, -1.0f, 0.0f};
    std::vector<float> mono(3);
    MixToMono(stereo, 2, mono);
    EXPECT_EQ(mono, (std::vector<float>{1.0f, 0.0f, -0.5f}));

    const std::vector<float> three = {0.9f, 0.9f, 0.9f, 0.3f, 0.0f, -0.3f};
    MixToMono(three, 3, mono);
    EXPECT_FLOAT_EQ(mono[0], 0.9f);
    EXPECT_FLOAT_EQ(mono[1], 0.0f);
}

TEST(ToPcm16, RoundsToTheNearestStepHalvesAwayFromZeroAndClips)
{
    const float step = 1.0f / 32768;
    const std::vector<float> in = {0.0f, 0.4f * step, 0.5f * step, -0.5f * step, 1.6f * step, -1.6f * step,
                                   0.5f, 1.0f,        -1.0f,       1.5f,         -7.0f};
    std::vector<std::int16_t> out(in.size());
    ToPcm16(in, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 1, -1, 2, -2, 16384, 32767, -32768, 32767, -32768}));
}

// Whatever the rates and however the input is cut into blocks, n samples
// give round(n * out / in), and the output starts where the input does.
TEST(Resampler, GivesTheExactLengthAndNoShift)
{
    const struct {
        double from;
        std::size_t samples;
        std::size_t block;
    } cases[] = {
        {44100, 0, 1000},     {44100, 1, 1000},    {44100, 44100, 4096},  {44100, 12345, 1},
        {48000, 100003, 777}, {11025, 5000, 5000}, {96000, 96001, 65536}, {4000, 3001, 100},
    };
    for (const auto& c : cases) {
        // A short click at 0.25 s: it must come out at 0.25 s.
        std::vector<float> in(c.samples);
        const auto click = static_cast<std::size_t>(c.from / 4);
        for (std::size_t i = click; i < std::min(in.size(), click + 3); ++i) {
            in[i] = 1.0f;
        }
        std::vector<float> out;
        const auto keep = [&out](std::span<const float> piece) { out.insert(out.end(), piece.begin(), piece.end()); };
        Resampler resampler(c.from, 8000);
        for (std::size_t at = 0; at < in.size(); at += c.block) {
            resampler.Process(std::span(in).subspan(at, std::min(c.block, in.size() - at)), keep);
        }
        resampler.Drain(keep);

        EXPECT_EQ(out.size(), static_cast<std::size_t>(std::llround(static_cast<double>(c.samples) * 8000.0 / c.from)))
            << c.from << " Hz, " << c.samples << " samples";
        if (c.samples > click + 3) {
            const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
            EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(click + 1) * 8000.0 / c.from, 1.0)
                << c.from << " Hz";
        }
    }
}

// A 1 kHz sine's loudness is its RMS level: 0.1 (-20 dBFS peak) reads
// -23 LUFS, also when it lasts less than a block. Sampled at 45 degrees past its crests, a 2 kHz sine shows only
// 0.707 of its peak on the samples; the true peak finds the rest.
// The limiter, in pieces of any size: every sample out, in order, none past
// the ceiling; a signal below it passes exactly; the gain moves smoothly
// (down over the look-ahead before a peak, not in one step at it).
TEST(Limiter, HoldsTheCeilingWithASmoothGain)
{
    constexpr float kCeiling = 0.5f;
    std::vector<float> signal(4000);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        signal[i] =
            0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 300.0 * static_cast<double>(i) / 8000.0));
    }
    signal[1000] = 0.99f;  // a spike
    signal[2000] = -2.0f;  // past full scale, as a level may take it
    const auto limited = [&](std::span<const float> in, std::size_t piece, double releaseMs) {
        Limiter limiter(LimiterSetting{kCeiling, releaseMs});
        std::vector<float> out;
        for (std::size_t at = 0; at < in.size(); at += piece) {
            const auto part = limiter.Process(in.subspan(at, std::min(piece, in.size() - at)));
            out.insert(out.end(), part.begin(), part.end());
        }
        const auto rest = limiter.Drain();
        out.insert(out.end(), rest.begin(), rest.end());
        return std::pair{out, limiter.LowestGain()};
    };
    const auto [whole, lowest] = limited(signal, signal.size(), kLimiterReleaseMs);
    ASSERT_EQ(whole.size(), signal.size());
    EXPECT_NEAR(lowest, 0.25f, 1e-6f);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_LE(std::abs(whole[i]), kCeiling) << i;
        // Where the gain is down, it is the same for a sample and its neighbour
        // within what the look-ahead's ramp allows.
        if (i > 0 && std::abs(signal[i]) > 0.05f && std::abs(signal[i - 1]) > 0.05f && i != 1000 && i != 2000 &&
            i != 1001 && i != 2001) {
            const float gain = whole[i] / signal[i];
            const float before = whole[i - 1] / signal[i - 1];
            EXPECT_LT(std::abs(gain - before), 0.75f / static_cast<float>(kLimiterLookAhead)) << i;
        }
    }
    // The gain is already down before the spike.
    EXPECT_LT(whole[995] / signal[995], 0.9f);
    for (const std::size_t piece : {1u, 7u, 1000u}) {
        EXPECT_EQ(limited(signal, piece, kLimiterReleaseMs).first, whole) << piece;
    }
    // Below the ceiling nothing changes, and a faster release is back at 1
    // sooner.
    const std::span<const float> quiet = std::span(signal).first(900);
    EXPECT_EQ(limited(quiet, 100, kLimiterReleaseMs).first, std::vector<float>(quiet.begin(), quiet.end()));
    const auto fast = limited(signal, signal.size(), kShortestReleaseMs).first;
    EXPECT_EQ(fast[1300], signal[1300]);
    EXPECT_LT(whole[1300] / signal[1300], 0.99f);
}

TEST(LoudnessMeter, ReadsASinesLoudnessAndItsPeakBetweenTheSamples)
{
    const auto sine = [](double hz, double amplitude, double phase) {
        std::vector<float> out(3 * 8000);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 8000.0 + phase));
        }
        return out;
    };
    LoudnessMeter tone;
    tone.Add(sine(1000.0, 0.1, 0.0));
    ASSERT_TRUE(tone.IntegratedLufs());
    EXPECT_NEAR(*tone.IntegratedLufs(), -23.0, 0.2);
    // An effect shorter than EBU R128's 400 ms block reads as if repeated.
    LoudnessMeter blip;
    blip.Add(std::span<const float>(sine(1000.0, 0.1, 0.0)).first(1600));
    ASSERT_TRUE(blip.IntegratedLufs());
    EXPECT_NEAR(*blip.IntegratedLufs(), -23.0, 0.2);

    const std::vector<float> between = sine(2000.0, 0.5, std::numbers::pi / 4);
    EXPECT_NEAR(*std::max_element(between.begin(), between.end()), 0.354, 0.001);
    LoudnessMeter peak;
    std::vector<std::int16_t> pcm(between.size());
    ToPcm16(between, pcm);
    peak.Add(pcm);
    EXPECT_NEAR(ToDecibels(peak.TruePeak()), ToDecibels(0.5), 0.3);

    LoudnessMeter silence;
    silence.Add(std::vector<float>(8000));
    EXPECT_FALSE(silence.IntegratedLufs());
    EXPECT_EQ(silence.TruePeak(), 0.0);
}

// The meter keeps no block: what it holds after ten minutes of sound it
// held after five. (A meter that kept each block of 400 ms would have grown
// by some 3000 of them.) The sanitizers' allocator reports no figures.
TEST(LoudnessMeter, TakesNoMoreMemoryTheLongerTheSound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no allocator figures under the sanitizers";
#endif
    std::vector<std::int16_t> minute(60 * 8000);
    for (std::size_t i = 0; i < minute.size(); ++i) {
        minute[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.3 * static_cast<double>(i)) * (i % 16000 < 12000));
    }
    LoudnessMeter meter;
    std::size_t atFive = 0;
    for (int m = 1; m <= 10; ++m) {
        meter.Add(minute);
        if (m == 5) {
            atFive = ::mallinfo2().uordblks;
        }
    }
    const std::size_t atTen = ::mallinfo2().uordblks;
    EXPECT_LE(atTen, atFive + 4096) << "grew by " << (atTen - atFive) << " bytes in five minutes of sound";
    ASSERT_TRUE(meter.IntegratedLufs());
}

}  // namespace
}  // namespace tonvelk
