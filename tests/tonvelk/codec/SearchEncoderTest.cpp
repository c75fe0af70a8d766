#include "codec/Adpcm.h"
#include "codec/PathExpansion.h"
#include "codec/SearchEncoder.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <string>

namespace tonvelk {
namespace {

using fixtures::Chords;
using fixtures::FullScaleNoise;
using fixtures::NamedSignal;
using fixtures::SpeechLike;
using fixtures::Sweep;

struct Encoded {
    std::vector<std::uint8_t> bytes;
    std::uint64_t squaredError;  // of what was written, as the encoder measured it
    double score;  // as the search scored it
};

Encoded Search(const std::vector<std::int16_t>& samples, std::size_t paths, std::size_t blockSize = 4096,
               NoiseShaping shaping = NoiseShaping::Flat)
{
    SearchEncoder encoder(paths, shaping);
    auto bytes = fixtures::EncodeAll(encoder, samples, blockSize);
    return {std::move(bytes), encoder.SquaredError(), encoder.Score()};
}

// The frames' filters, worked out here as the encoder's analysis does:
// windows reaching past either end of the sound hold silence there.
std::vector<WeightingFilter> Filters(const std::vector<std::int16_t>& samples)
{
    FrameAnalysis analysis;
    std::vector<WeightingFilter> filters;
    for (std::size_t first = 0; first < samples.size(); first += kFrameSamples) {
        std::array<std::int16_t, FrameAnalysis::kWindow> window{};
        for (std::size_t i = 0; i < window.size(); ++i) {
            const std::size_t at = first + i - FrameAnalysis::kBefore;
            if (first + i >= FrameAnalysis::kBefore && at < samples.size()) {
                window[i] = samples[at];
            }
        }
        filters.push_back(analysis.Next(window));
    }
    return filters;
}

// The shaped search's score of `decoded`, independently: every error
// through the truncated filter of its own sample (its frame's, or none
// outside the part the frame weighs), each weighted error's square plus
// the plain share of the plain one's.
double WeightedScore(const std::vector<std::int16_t>& samples, const std::vector<std::int16_t>& decoded)
{
    const std::vector<WeightingFilter> filters = Filters(samples);
    const auto filterOf = [&filters](std::size_t t) -> const WeightingFilter& {
        return FilterAt(filters[t / kFrameSamples], t % kFrameSamples);
    };
    double score = 0.0;
    for (std::size_t t = 0; t < samples.size(); ++t) {
        double weighted = 0.0;
        for (std::size_t u = 0; u <= kWeightingTaps && u <= t; ++u) {
            const double error = static_cast<double>(samples[t - u]) - decoded[t - u];
            weighted += filterOf(t - u).response[u] * error;
        }
        const double error = static_cast<double>(samples[t]) - decoded[t];
        score += weighted * weighted + kPlainShare * error * error;
    }
    return score;
}

std::vector<std::uint8_t> Greedy(const std::vector<std::int16_t>& samples)
{
    AdpcmEncoder encoder;
    return fixtures::EncodeAll(encoder, samples, 4096);
}

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& bytes)
{
    return fixtures::DecodeAdpcm(bytes);
}

std::uint64_t SquaredError(const std::vector<std::int16_t>& original, const std::vector<std::int16_t>& decoded)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const std::int64_t e = std::int64_t{original[i]} - decoded[i];
        sum += static_cast<std::uint64_t>(e * e);
    }
    return sum;
}

double SignalToNoiseDb(const std::vector<std::int16_t>& original, const std::vector<std::uint8_t>& bytes)
{
    return fixtures::SignalToNoiseDb(original, Decode(bytes));
}

std::vector<std::int16_t> Square(std::size_t count, std::size_t halfPeriod)
{
    std::vector<std::int16_t> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = (i / halfPeriod) % 2 != 0 ? std::int16_t{32767} : std::int16_t{-32768};
    }
    return v;
}

class SearchEncoderStream : public testing::TestWithParam<NamedSignal> { };

// The search scores each path by the samples the decoder will produce from
// it; if its idea of a state ever parted from the decoder's, the error it
// reports would part from the error of the decoded stream.
// With shaped noise the score is the weighted error's: in float arithmetic
// and whole sixteenths of a squared step, hence the tolerance. The signals
// include the frame analysis's edge cases: silence, a single click, a full
// scale square, sounds shorter than a frame.
TEST_P(SearchEncoderStream, DecodesToExactlyWhatTheSearchScored)
{
    const auto& samples = GetParam().samples;
    for (std::size_t paths : {std::size_t{1}, SearchEncoder::kHighPaths}) {
        for (const NoiseShaping shaping : {NoiseShaping::Flat, NoiseShaping::Shaped}) {
            const bool flat = shaping == NoiseShaping::Flat;
            const std::string setting = std::to_string(paths) + (flat ? " paths, flat" : " paths, shaped");
            const Encoded encoded = Search(samples, paths, 4096, shaping);
            ASSERT_EQ(encoded.bytes.size(), (samples.size() + 1) / 2) << setting;
            if (samples.size() % 2 != 0) {
                EXPECT_EQ(encoded.bytes.back() & 0xF0, 0) << setting;
            }
            auto decoded = Decode(encoded.bytes);
            decoded.resize(samples.size());
            EXPECT_EQ(encoded.squaredError, SquaredError(samples, decoded)) << setting;
            if (!flat) {
                const double exact = WeightedScore(samples, decoded);
                EXPECT_NEAR(encoded.score, exact, 1e-4 * exact + static_cast<double>(samples.size()) / 8) << setting;
                continue;
            }
            EXPECT_EQ(encoded.score, static_cast<double>(encoded.squaredError)) << setting;
            // Whatever the signal, the search should not end up clearly worse
            // than taking the nearest code each time: that code is among those
            // every path tries.
            const double greedy = static_cast<double>(SquaredError(samples, [&] {
                auto d = Decode(Greedy(samples));
                d.resize(samples.size());
                return d;
            }()));
            EXPECT_LE(static_cast<double>(encoded.squaredError), 1.05 * greedy + 1e4) << setting;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SearchEncoderStream,
                         testing::Values(NamedSignal{"empty", {}}, NamedSignal{"one_sample", {12345}},
                                         NamedSignal{"odd_length", {0, 1000, 2000, 32767, -32768, -5, 7, 300, 0}},
                                         NamedSignal{"silence", std::vector<std::int16_t>(3001, 0)},
                                         NamedSignal{"single_click",
                                                     [] {
                                                         std::vector<std::int16_t> v(2000, 0);
                                                         v[1000] = 30000;
                                                         return v;
                                                     }()},
                                         NamedSignal{"full_scale_square", Square(6000, 3)},
                                         NamedSignal{"slow_full_scale_square", Square(6001, 40)},
                                         NamedSignal{"clipping_sweep", Sweep(8000, 32767.0)},
                                         NamedSignal{"full_scale_noise", FullScaleNoise(5000)},
                                         NamedSignal{"speech_like", SpeechLike(8000)}),
                         [](const testing::TestParamInfo<NamedSignal>& p) { return std::string(p.param.name); });

TEST(SearchEncoder, BlockBoundariesDoNotChangeTheOutput)
{
    // Longer than two windows, so that codes are decided inside blocks too.
    const auto samples = SpeechLike(2 * SearchEncoder::kWindow + 777);
    for (const NoiseShaping shaping : {NoiseShaping::Flat, NoiseShaping::Shaped}) {
        const auto whole = Search(samples, SearchEncoder::kHighPaths, samples.size(), shaping).bytes;
        for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, kFrameSamples + 1,
                                  SearchEncoder::kDecideAfter + 1, SearchEncoder::kWindow + 1}) {
            EXPECT_EQ(Search(samples, SearchEncoder::kHighPaths, block, shaping).bytes, whole) << "blocks of " << block;
        }
    }
}

// Floors well below what the search reaches (about +5 dB on speech and +1.5 dB
// on chords): a search that stopped working would fall back to the greedy
// result or worse.
TEST(SearchEncoder, SoundsBetterThanTheNearestCode)
{
    const struct {
        const char* name;
        std::vector<std::int16_t> samples;
        double highGainDb;
    } cases[] = {
        {"speech_like", SpeechLike(8000), 2.5},
        {"chords", Chords(8000), 1.5},
    };
    for (const auto& c : cases) {
        const double greedy = SignalToNoiseDb(c.samples, Greedy(c.samples));
        const double high = SignalToNoiseDb(c.samples, Search(c.samples, SearchEncoder::kHighPaths).bytes);
        const double best = SignalToNoiseDb(c.samples, Search(c.samples, SearchEncoder::kBestPaths).bytes);
        EXPECT_GE(high, greedy + c.highGainDb) << c.name;
        EXPECT_GE(best, high - 0.05) << c.name;
        std::cout << "[          ] " << c.name << ": greedy " << greedy << " dB, high " << high << " dB, best " << best
                  << " dB\n";
    }
}

}  // namespace
}  // namespace tonvelk
