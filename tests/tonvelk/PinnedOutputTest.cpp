// The converter's output, byte for byte, for a handful of inputs and option
// sets. The hashes were recorded from the program as it stood; a change to
// any of them means the bytes the device plays changed, which a rework of the
// code around the chain must never do. Only a deliberate change of the sound
// may record new ones. The searches' pins are of flat noise, today's bytes
// (shaped noise, the default since, is checked by the codec's tests).

#include "cli/ConverterProgram.h"
#include "support/RunProgram.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

using fixtures::Sound;
using fixtures::TempDir;

// FNV-1a, 64 bits: enough to tell any two outputs apart here.
std::uint64_t Fnv1a64(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    return hash;
}

// Quiet lead-in and tail around a chord with a little noise, so trimming,
// level and the encoders' choices all have something to do. The noise comes
// from a fixed generator: the input is the same on every run.
std::vector<float> Music(int rate, int channels, double seconds, double amplitude)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool quiet = i < frames / 5 || i > frames * 4 / 5;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.0004;
            const double tone = 0.5 * std::sin(2 * std::numbers::pi * (440.0 + 110.0 * c) * t) +
                                0.3 * std::sin(2 * std::numbers::pi * 1320.0 * t);
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(amplitude * (quiet ? hiss : tone + hiss));
        }
    }
    return samples;
}

struct Input {
    const char* file;
    int format;
    int rate;
    int channels;
    double seconds;
    double amplitude;
};

constexpr Input kExact{"exact.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1.5, 0.8};
constexpr Input kStereo{"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.0, 0.8};
constexpr Input kFloat{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, 1.0, 0.6};
// Far beyond full scale, as only a float file can be.
constexpr Input kLoudFloat{"loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 0.5, 2000.0};
constexpr Input kShort{"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.25, 0.8};

// How the converter is asked: INPUT OUTPUT, --batch (OUTPUT named after
// INPUT), OUTPUT - (the bytes on standard output of the built program) or
// --analyze INPUT (its line on standard output, the input's path as INPUT).
enum class Way { File, Batch, Stream, Analyze };

struct Pinned {
    const char* name;
    Input input;
    std::vector<std::string> options;
    std::uint64_t hash;
    Way way = Way::File;
};

// The bytes the converter gave for `c`'s input at `input`.
std::vector<std::uint8_t> Converted(const Pinned& c, const TempDir& dir, const std::string& input)
{
    std::vector<std::string> arguments = c.options;
    if (c.way == Way::Stream) {
        arguments.push_back(input);
        arguments.push_back("-");
        const fixtures::RunResult run = fixtures::RunConverter(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        return {run.out.begin(), run.out.end()};
    }
    if (c.way == Way::Analyze) {
        arguments.push_back(input);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunConverterProgram(arguments, out, err), 0) << err.str();
        std::string text = out.str();
        for (std::size_t at = text.find(input); at != std::string::npos; at = text.find(input)) {
            text.replace(at, input.size(), "INPUT");
        }
        return {text.begin(), text.end()};
    }
    std::string output = dir / "out.raw";
    if (c.way == Way::Batch) {
        arguments.insert(arguments.begin(), "--batch");
        output = input + ".bin";
    } else {
        arguments.push_back(input);
    }
    arguments.push_back(c.way == Way::Batch ? input : output);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunConverterProgram(arguments, out, err), 0) << err.str();
    return fixtures::ReadFile(output);
}

void PrintTo(const Pinned& pinned, std::ostream* out)
{
    *out << pinned.name;
}

class PinnedOutput : public testing::TestWithParam<Pinned> { };

TEST_P(PinnedOutput, StaysByteForByteTheSame)
{
    const Pinned& c = GetParam();
    TempDir dir;
    const std::string input = dir / c.input.file;
    fixtures::WriteSound(input, c.input.format,
                         Sound{c.input.rate, c.input.channels,
                               Music(c.input.rate, c.input.channels, c.input.seconds, c.input.amplitude)});
    const std::uint64_t hash = Fnv1a64(Converted(c, dir, input));
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedOutput,
    testing::Values(
        Pinned{"exact_fast", kExact, {"--fast"}, 0x42c3e19901f17404},
        Pinned{"exact_default", kExact, {"--noise=flat"}, 0x524a7c744fd44d40},
        Pinned{"short_best", kShort, {"--quality", "best", "--noise=flat"}, 0xe1b6c847622f1971},
        Pinned{"stereo_44100_fast", kStereo, {"--fast"}, 0x0bca0b857d2aea0a},
        Pinned{"stereo_44100_default", kStereo, {"--noise=flat"}, 0xa9dfc35c0ac6a131},
        Pinned{"float_default", kFloat, {"--noise=flat"}, 0x998e5502c0ce5b78},
        // The --trim cases were recorded anew once trimming faded its
        // cuts in and out over 5 ms (and, with --normalize raising the
        // level, kept the quiet edges around the sound at their own level).
        Pinned{"exact_trim", kExact, {"--fast", "--trim"}, 0x063e071f1dbee577},
        Pinned{"stereo_trim", kStereo, {"--fast", "--trim"}, 0xf07d1d5d98cace8b},
        // The --normalize cases were recorded anew once the peak that
        // counts became the decoded one: each of these sines decoded a
        // little past -1 dBFS, so it now comes out a little quieter.
        Pinned{"exact_normalize", kExact, {"--fast", "--normalize"}, 0xd561356cbe45e820},
        Pinned{"float_normalize_trim", kFloat, {"--fast", "--normalize", "--trim"}, 0x943c0e525bd9ee38},
        // Recorded anew once peaks were measured before any clamp: this
        // sine used to be clipped at 1000 times full scale on reading,
        // and came out nearly square; now it is brought down whole.
        Pinned{"loud_float_normalize", kLoudFloat, {"--fast", "--normalize"}, 0x26d7fe330cb49d98},
        Pinned{"exact_loudness", kExact, {"--fast", "--loudness=-20"}, 0x7aef0a3c85b649b3},
        Pinned{"stereo_trim_threshold", kStereo, {"--fast", "--trim=-40"}, 0x25bc144b89ab825e},
        Pinned{"exact_gain", kExact, {"--fast", "--gain", "-6"}, 0xf7978fa9b99509ec},
        Pinned{"stereo_gain", kStereo, {"--noise=flat", "--gain", "3.5"}, 0x54cca123b5076550},
        Pinned{"batch_stereo_trim", kStereo, {"--noise=flat", "--trim"}, 0x7e70bbbaf267c61c, Way::Batch},
        Pinned{"stream_float_normalize", kFloat, {"--noise=flat", "--normalize"}, 0x91478aa672593298, Way::Stream},
        Pinned{"short_loudness", kShort, {"--noise=flat", "--loudness=-16"}, 0xfdef49012dfefd38},
        // Recorded anew once the true peak was measured at 192 kHz
        // (24 times the rate, not 4): it reads a little higher.
        Pinned{"stereo_analyze_json",
               kStereo,
               {"--trim=-40", "--loudness=-16", "--format=json", "--analyze"},
               0xb86cdcb10f703c2e,
               Way::Analyze}),
    [](const testing::TestParamInfo<Pinned>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tonvelk
