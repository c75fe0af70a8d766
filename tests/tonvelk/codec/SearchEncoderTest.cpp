#include "codec/Adpcm.h"
#include "codec/SearchEncoder.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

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
    std::uint64_t squaredError;  // as the search scored it
};

Encoded Search(const std::vector<std::int16_t>& samples, std::size_t paths, std::size_t blockSize = 4096)
{
    SearchEncoder encoder(paths);
    auto bytes = fixtures::EncodeAll(encoder, samples, blockSize);
    return {std::move(bytes), encoder.SquaredError()};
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

class SearchEncoderStream : public testing::TestWithParam<NamedSignal> {};

// The search scores each path by the samples the decoder will produce from
// it; if its idea of a state ever parted from the decoder's, the error it
// reports would part from the error of the decoded stream.
TEST_P(SearchEncoderStream, DecodesToExactlyWhatTheSearchScored)
{
    const auto& samples = GetParam().samples;
    for (std::size_t paths : {std::size_t{1}, SearchEncoder::kHighPaths}) {
        const Encoded encoded = Search(samples, paths);
        ASSERT_EQ(encoded.bytes.size(), (samples.size() + 1) / 2) << paths << " paths";
        if (samples.size() % 2 != 0) {
            EXPECT_EQ(encoded.bytes.back() & 0xF0, 0) << paths << " paths";
        }
        auto decoded = Decode(encoded.bytes);
        decoded.resize(samples.size());
        EXPECT_EQ(encoded.squaredError, SquaredError(samples, decoded)) << paths << " paths";
        // Whatever the signal, the search should not end up clearly worse
        // than taking the nearest code each time: that code is among those
        // every path tries.
        const double greedy = static_cast<double>(SquaredError(samples, [&] {
            auto d = Decode(Greedy(samples));
            d.resize(samples.size());
            return d;
        }()));
        EXPECT_LE(static_cast<double>(encoded.squaredError), 1.05 * greedy + 1e4) << paths << " paths";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SearchEncoderStream,
    testing::Values(NamedSignal{"empty", {}}, NamedSignal{"one_sample", {12345}},
                    NamedSignal{"odd_length", {0, 1000, 2000, 32767, -32768, -5, 7, 300, 0}},
                    NamedSignal{"silence", std::vector<std::int16_t>(3001, 0)},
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
    const auto whole = Search(samples, SearchEncoder::kHighPaths, samples.size()).bytes;
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                              SearchEncoder::kDecideAfter + 1, SearchEncoder::kWindow + 1}) {
        EXPECT_EQ(Search(samples, SearchEncoder::kHighPaths, block).bytes, whole) << "blocks of " << block;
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
