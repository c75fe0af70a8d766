/*
 * Checks the ADPCM coder at two levels. Single steps go through EncodeSample, which returns one
 * nibble and updates the AdpcmState it is given, so the quantiser and the step can be watched
 * sample by sample. Whole signals go through Encode and Decode, where the tests look at the
 * packing of nibbles into bytes, the independence from block size, the stability of a second
 * encoding and the noise left in the decoded audio.
 */
#include "codec/Adpcm.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tonvelk {
namespace {

using fixtures::FullScaleNoise;
using fixtures::NamedSignal;
using fixtures::SpeechLike;
using fixtures::Sweep;

std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& samples, std::size_t blockSize = 4096)
{
    // A new encoder for each call: no predictor, step or half-filled byte carries over, so the
    // outputs of two calls can be compared.
    AdpcmEncoder encoder;
    return fixtures::EncodeAll(encoder, samples, blockSize);
}

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& bytes)
{
    return fixtures::DecodeAdpcm(bytes);
}

TEST(Adpcm, EncodesTheKnownAnswer)
{
    const std::vector<std::int16_t> samples = {0, 1000, 2000, 32767, -32768, -5, 7, 300, 0};
    // The first sample of a pair sits in the low nibble: 0x70 is 0 for the sample 0 and 7, the
    // largest magnitude, for 1000. The ninth sample has no partner, so the high nibble of the last
    // byte is 0.
    EXPECT_EQ(Encode(samples), (std::vector<std::uint8_t>{0x70, 0x77, 0x1F, 0x08, 0x08}));
}

TEST(Adpcm, GivesHalfAByteASampleRoundedUp)
{
    // The last three lengths straddle the default block of 4096: 4095 and 4096 samples both give
    // 2048 bytes, 4097 give 2049.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4095u, 4096u, 4097u}) {
        EXPECT_EQ(Encode(std::vector<std::int16_t>(n, 100)).size(), (n + 1) / 2) << n << " samples";
    }
}

TEST(Adpcm, OddLastSampleLeavesHighNibbleZero)
{
    const auto bytes = Encode({0, 1000, 2000});
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(bytes[1] & 0xF0, 0);
}

// The quantiser compares instead of dividing; it must give exactly
// min(7, floor(4|d| / s)) for every difference and step the coder can meet.
TEST(Adpcm, QuantiserMatchesTheDivisionFormula)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anySample(-32768, 32767);
    for (int trial = 0; trial < 200000; ++trial) {
        // Reach a random state by encoding a few random samples first.
        AdpcmState state;
        // Runs from 0 to 8, so the fresh state is tested as well.
        const int warmUp = trial % 9;
        for (int i = 0; i < warmUp; ++i) {
            EncodeSample(state, static_cast<std::int16_t>(anySample(random)));
        }
        // EncodeSample changes the state, while the formula needs the predictor and step the
        // nibble was chosen with.
        const AdpcmState before = state;
        const auto x = static_cast<std::int16_t>(anySample(random));
        const std::uint8_t nibble = EncodeSample(state, x);

        const int d = x - before.predictor;
        // With d = -100 and a step of 127, 400 / 127 gives 3, and the sign bit 8 makes it 11.
        const int expected = std::min(7, 4 * std::abs(d) / before.step) + (d < 0 ? 8 : 0);
        ASSERT_EQ(nibble, expected) << "x=" << x << " p=" << before.predictor << " s=" << before.step;
    }
}

TEST(Adpcm, StepStaysWithinItsBounds)
{
    AdpcmState state;
    for (std::int16_t x : FullScaleNoise(20000)) {
        EncodeSample(state, x);
        ASSERT_GE(state.step, 127);
        ASSERT_LE(state.step, 24576);
    }
    // Whatever step the noise leaves, silence must bring it down to exactly the lower bound.
    for (int i = 0; i < 100; ++i) {
        EncodeSample(state, 0);
    }
    EXPECT_EQ(state.step, 127);
}

TEST(Adpcm, BlockBoundariesDoNotChangeTheOutput)
{
    const auto samples = SpeechLike(10001);
    const auto whole = Encode(samples, samples.size());
    // Odd blocks end between the two nibbles of a byte, so the half-filled byte has to survive
    // into the next block.
    for (std::size_t block : {1u, 2u, 3u, 7u, 64u, 1023u}) {
        EXPECT_EQ(Encode(samples, block), whole) << "block of " << block;
    }
}

class AdpcmRoundTrip : public testing::TestWithParam<NamedSignal> { };

TEST_P(AdpcmRoundTrip, DecodeThenReencodeGivesTheSameBytes)
{
    const auto bytes = Encode(GetParam().samples);
    // Bytes are compared, not samples, because the first encoding is lossy; only what it produced
    // has to be reproduced.
    EXPECT_EQ(Encode(Decode(bytes)), bytes);
}

INSTANTIATE_TEST_SUITE_P(Signals, AdpcmRoundTrip,
                         testing::Values(NamedSignal{"silence", std::vector<std::int16_t>(1000, 0)},
                                         NamedSignal{"odd_length", {0, 1000, 2000, 32767, -32768, -5, 7, 300, 0}},
                                         NamedSignal{"full_scale_square",
                                                     [] {
                                                         std::vector<std::int16_t> v(4000);
                                                         for (std::size_t i = 0; i < v.size(); ++i) {
                                                             // Three samples at each extreme in turn, starting
                                                             // with -32768.
                                                             v[i] = (i / 3) % 2 ? std::int16_t{32767}
                                                                                : std::int16_t{-32768};
                                                         }
                                                         return v;
                                                     }()},
                                         NamedSignal{"sweep", Sweep(40000, 32000.0)},
                                         NamedSignal{"speech_like", SpeechLike(40000)},
                                         NamedSignal{"full_scale_noise", FullScaleNoise(40000)}),
                         [](const testing::TestParamInfo<NamedSignal>& p) { return std::string(p.param.name); });

// A coder fault (a wrong table entry, a sign slip, a bad clamp) shows up as a
// collapse of the signal-to-noise ratio far below these floors.
TEST(Adpcm, DecodedAudioStaysCloseToTheOriginal)
{
    const struct {
        const char* name;
        std::vector<std::int16_t> samples;
        double floorDb;
    } cases[] = {
        {"sweep", Sweep(8000 * 10), 18.0},
        {"speech_like", SpeechLike(8000 * 10), 18.0},
    };
    for (const auto& c : cases) {
        const auto decoded = Decode(Encode(c.samples));
        const double snr = fixtures::SignalToNoiseDb(c.samples, decoded);
        EXPECT_GE(snr, c.floorDb) << c.name;
        std::cout << "[          ] " << c.name << ": " << snr << " dB\n";
    }
}

}  // namespace
}  // namespace tonvelk
