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
// same alternation over the whole frame, with a lower tone under it (alone
// it would be a pure tone near 4 kHz, which is not weighted either), is
// weighted.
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
    Window throughTheFrame = alternating(0, FrameAnalysis::kWindow);
    for (std::size_t i = 0; i < throughTheFrame.size(); ++i) {
        throughTheFrame[i] = static_cast<std::int16_t>(throughTheFrame[i] / 2 +
                                                       std::lround(6000.0 * std::sin(0.2 * static_cast<double>(i))));
    }
    const struct {
        const char* name;
        Window window;
        bool weighted;
    } cases[] = {
        {"click", click, false},
        {"burst_of_6", alternating(FrameAnalysis::kBefore + 40, 6), false},
        {"burst_at_the_frames_end", alternating(FrameAnalysis::kBefore + kFrameSamples - 3, 6), false},
        {"alternation_through_the_frame", throughTheFrame, true},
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
        const bool weighted =
            std::any_of(filter.response.begin() + 1, filter.response.end(), [](float h) { return h != 0.0f; });
        EXPECT_EQ(weighted, c.weighted) << c.name;
        EXPECT_TRUE(weighted || !filter.strong) << c.name;
    }
}

// How far a filter is from weighing nothing: the energy of its taps past
// the first.
double Shaping(const WeightingFilter& filter)
{
    double sum = 0.0;
    for (std::size_t u = 1; u < filter.response.size(); ++u) {
        sum += static_cast<double>(filter.response[u]) * filter.response[u];
    }
    return sum;
}

// In speech the shaped noise of the loudest syllables, whose spectrum
// changes from frame to frame, is what a listener hears most: those frames
// are not weighted; quiet frames and steady ones are. A made signal: a
// loud steady chord, then loud frames that swap between a low and a high
// chord, then a quiet steady chord 30 dB down.
TEST(FrameAnalysis, WeighsLoudChangingFramesLessThanQuietSteadyOnes)
{
    const auto chord = [](double low, double high, double amplitude, std::size_t frame) {
        Window window{};
        for (std::size_t i = 0; i < window.size(); ++i) {
            const double t = static_cast<double>(frame * kFrameSamples + i) / 8000.0;
            window[i] = static_cast<std::int16_t>(std::lround(
                amplitude * (std::sin(2 * std::numbers::pi * low * t) + std::sin(2 * std::numbers::pi * high * t))));
        }
        return window;
    };
    FrameAnalysis analysis;
    std::size_t frame = 0;
    for (; frame < 20; ++frame) {
        EXPECT_GT(Shaping(analysis.Next(chord(300.0, 600.0, 8000.0, frame))), 0.01)
            << "loud and steady, frame " << frame;
    }
    for (; frame < 60; ++frame) {
        const WeightingFilter filter = frame % 2 == 0 ? analysis.Next(chord(300.0, 600.0, 8000.0, frame))
                                                      : analysis.Next(chord(2500.0, 3100.0, 8000.0, frame));
        if (frame >= 30) {  // once its smoothed flux says it changes
            EXPECT_EQ(Shaping(filter), 0.0) << "loud and changing, frame " << frame;
        }
    }
    for (; frame < 100; ++frame) {
        EXPECT_GT(Shaping(analysis.Next(chord(300.0, 600.0, 250.0, frame))), 0.01)
            << "quiet and steady, frame " << frame;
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
            const double w =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(t) / static_cast<double>(n));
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
        double low;  // under the loud tone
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

std::vector<std::int16_t> Coded(const std::vector<std::int16_t>& samples, NoiseShaping shaping)
{
    SearchEncoder encoder(SearchEncoder::kHighPaths, shaping);
    std::vector<std::int16_t> decoded = fixtures::DecodeAdpcm(fixtures::EncodeAll(encoder, samples));
    decoded.resize(samples.size());
    return decoded;
}

// The amplitude of the part of `signal` at `hz` (a whole number of cycles
// in the second half of a second and a half), past the search's start.
double AmplitudeAt(const std::vector<std::int16_t>& signal, double hz)
{
    double re = 0.0, im = 0.0;
    for (std::size_t t = 4000; t < 12000; ++t) {
        const double a = 2 * std::numbers::pi * hz * static_cast<double>(t) / 8000.0;
        re += signal[t] * std::cos(a);
        im += signal[t] * std::sin(a);
    }
    return 2.0 * std::hypot(re, im) / 8000.0;
}

// A loss of level is not masked noise: it changes the sound. The weighting
// is low at a pure tone's own frequency, so without a floor there the
// search let high tones shrink (up to 1.7 dB at -20 dBFS, 0.9 dB more than
// flat noise at -1 dBFS). Tones from 100 Hz to 3.6 kHz keep their level
// within 0.5 dB at -20 dBFS and below; near full scale, where the steps
// themselves cannot follow a high tone and flat noise loses up to 1 dB,
// shaped noise loses at most 0.2 dB more.
TEST(ShapedNoise, KeepsAPureTonesLevel)
{
    for (const double dbfs : {-1.0, -20.0, -40.0}) {
        for (const double hz : {100.0, 200.0, 500.0, 1000.0, 2000.0, 3000.0, 3400.0, 3600.0}) {
            std::vector<std::int16_t> tone(12000);
            for (std::size_t t = 0; t < tone.size(); ++t) {
                tone[t] = static_cast<std::int16_t>(
                    std::lround(32767.0 * std::pow(10.0, dbfs / 20.0) *
                                std::sin(2 * std::numbers::pi * hz * static_cast<double>(t) / 8000.0)));
            }
            const double input = AmplitudeAt(tone, hz);
            const auto changeDb = [&](NoiseShaping shaping) {
                return 20.0 * std::log10(AmplitudeAt(Coded(tone, shaping), hz) / input);
            };
            const double flat = changeDb(NoiseShaping::Flat);
            const double shaped = changeDb(NoiseShaping::Shaped);
            const std::string what =
                std::to_string(static_cast<int>(hz)) + " Hz at " + std::to_string(static_cast<int>(dbfs)) + " dBFS";
            if (dbfs <= -20.0) {
                EXPECT_NEAR(flat, 0.0, 0.5) << what << ", flat";
                EXPECT_NEAR(shaped, 0.0, 0.5) << what << ", shaped";
            } else {
                EXPECT_GE(shaped, flat - 0.2) << what;
                EXPECT_LE(shaped, 0.5) << what;
            }
        }
    }
}

// Game effects and jingles start and stop at once, out of digital silence
// and into it. The weighting is chosen per frame, but switched on at the
// note's first sample and off after its last: the silence before an onset
// is coded as flat noise codes it, and after an offset the output settles
// into the coder's idle pattern (+-8) within 10 ms as flat noise's does. A
// note's frame weighting the silence before it left noise there up to
// 20 ms ahead; a held note's weighting kept the output ringing +-40 well
// past its end.
TEST(ShapedNoise, KeepsSilenceBeforeOnsetsAndAfterOffsets)
{
    // Notes of 1.5 s (long enough to count as steady and get the strong
    // weighting), each starting and ending at another place in its frame.
    constexpr std::size_t kNote = 12000, kGap = 1600;
    constexpr std::array<double, 3> pitches = {262.0, 880.0, 3000.0};
    std::vector<std::int16_t> samples(pitches.size() * (kNote + kGap + 160) + kGap, 0);
    std::vector<std::size_t> onsets;
    for (std::size_t n = 0; n < pitches.size(); ++n) {
        const std::size_t onset = kGap + n * (kNote + kGap) + 37 * n;
        onsets.push_back(onset);
        for (std::size_t t = 0; t < kNote; ++t) {
            samples[onset + t] = static_cast<std::int16_t>(std::lround(
                10000.0 * std::sin(2 * std::numbers::pi * pitches[n] * static_cast<double>(t + 1) / 8000.0)));
        }
    }
    const std::vector<std::int16_t> flat = Coded(samples, NoiseShaping::Flat);
    const std::vector<std::int16_t> shaped = Coded(samples, NoiseShaping::Shaped);
    const auto peak = [](const std::vector<std::int16_t>& v, std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t t = from; t < to; ++t) {
            most = std::max(most, std::abs(static_cast<int>(v[t])));
        }
        return most;
    };
    for (const std::size_t onset : onsets) {
        // 20 ms before the note, less the last 2 ms, where either search
        // may grow its step ahead of the note.
        EXPECT_LE(peak(shaped, onset - 160, onset - 16), std::max(8, peak(flat, onset - 160, onset - 16)))
            << "before the onset at " << onset;
        const std::size_t offset = onset + kNote;
        EXPECT_LE(peak(flat, offset + 80, offset + kGap), 8) << "after the offset at " << offset << ", flat";
        EXPECT_LE(peak(shaped, offset + 80, offset + kGap), 8) << "after the offset at " << offset << ", shaped";
    }
}

}  // namespace
}  // namespace tonvelk
