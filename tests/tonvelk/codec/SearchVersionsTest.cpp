// The search's inner loop is built for several instruction sets (see
// PathExpansion.cpp), and the processor decides which one runs. Every version
// must write the same bytes, so that a file does not depend on the machine
// that converted it: these tests pin a hash of what the search writes for
// fixed signals, at the default and the widest setting, and check it under
// every version this processor can run.

#include "codec/PathExpansion.h"
#include "codec/SearchEncoder.h"
#include "support/Encoding.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tonvelk {
namespace {

// FNV-1a, 64 bits: any change to any byte changes it.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001b3u;
    }
    return hash;
}

const char* Name(InstructionSet set)
{
    switch (set) {
    case InstructionSet::Baseline:
        return "Baseline";
    case InstructionSet::Avx2:
        return "Avx2";
    case InstructionSet::Avx512:
        return "Avx512";
    }
    return "?";
}

}  // namespace

// Test names and failure messages name the version.
void PrintTo(InstructionSet set, std::ostream* out)
{
    *out << Name(set);
}

namespace {

struct Pinned {
    const char* signal;
    std::vector<std::int16_t> samples;
    std::size_t paths;
    std::uint64_t hash;  // of the bytes the search wrote when this test was written
};

// Longer than two windows, so codes are decided inside the stream as well as
// at its end.
constexpr std::size_t kLength = 2 * SearchEncoder::kWindow + 333;

const std::vector<Pinned>& PinnedOutputs()
{
    static const std::vector<Pinned> pinned = {
        {"speech_like", fixtures::SpeechLike(kLength), SearchEncoder::kHighPaths, 0x545107c5f9712adc},
        {"speech_like", fixtures::SpeechLike(kLength), SearchEncoder::kBestPaths, 0x28c1b603311a0d3a},
        {"chords", fixtures::Chords(kLength), SearchEncoder::kHighPaths, 0x9fab505c813ed46d},
        {"chords", fixtures::Chords(kLength), SearchEncoder::kBestPaths, 0x07b3bf3bf0508926},
        {"full_scale_noise", fixtures::FullScaleNoise(kLength), SearchEncoder::kHighPaths, 0x7eacc32612c30301},
        {"full_scale_noise", fixtures::FullScaleNoise(kLength), SearchEncoder::kBestPaths, 0x6b33e61b67a4c826},
    };
    return pinned;
}

class SearchVersions : public testing::TestWithParam<InstructionSet> {
protected:
    void TearDown() override { LimitInstructionSet(InstructionSet::Avx512); }
};

std::vector<std::uint8_t> Shaped(const Pinned& p)
{
    SearchEncoder encoder(p.paths, NoiseShaping::Shaped);
    return fixtures::EncodeAll(encoder, p.samples);
}

// The pins are of flat noise, integers throughout. Shaped noise adds float
// arithmetic, the same in every version but not pinned, since the frame
// analysis's mathematical functions may differ in their last bit from one
// C library to another: its bytes are compared with the baseline version's.
TEST_P(SearchVersions, WriteThePinnedBytes)
{
    const InstructionSet set = GetParam();
    if (set > WidestInstructionSet()) {
        GTEST_SKIP() << "this processor, or this build, has no " << Name(set) << " version of the search's loop";
    }
    std::vector<std::vector<std::uint8_t>> baselineShaped;
    LimitInstructionSet(InstructionSet::Baseline);
    for (const Pinned& p : PinnedOutputs()) {
        baselineShaped.push_back(Shaped(p));
    }
    LimitInstructionSet(set);
    ASSERT_EQ(ActiveInstructionSet(), set);
    for (std::size_t i = 0; i < PinnedOutputs().size(); ++i) {
        const Pinned& p = PinnedOutputs()[i];
        SearchEncoder encoder(p.paths);
        const auto bytes = fixtures::EncodeAll(encoder, p.samples);
        EXPECT_EQ(bytes.size(), (p.samples.size() + 1) / 2);
        EXPECT_EQ(Fnv1a(bytes), p.hash) << p.signal << " at " << p.paths << " paths";
        EXPECT_EQ(Shaped(p), baselineShaped[i]) << p.signal << " at " << p.paths << " paths, shaped";
    }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, SearchVersions,
                         testing::Values(InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512),
                         [](const testing::TestParamInfo<InstructionSet>& p) { return std::string(Name(p.param)); });

}  // namespace
}  // namespace tonvelk
