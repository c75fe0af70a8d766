// --trim, --normalize, --gain and --report, through the built tonvelk.exe on
// signals made here: where the trimmed sound starts and ends, the level that
// comes out after decoding, and the report's figures against the file and an
// SNR worked out from the decoded output.

#include "common/ConversionError.h"
#include "common/SoundLevels.h"
#include "conversion/ConversionReport.h"
#include "input/ByteSource.h"
#include "input/WavReader.h"
#include "stages/Trim.h"
#include "support/Decoding.h"
#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ebur128.h>
#include <limits>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

constexpr int kRate = 8000;

// A stretch of the made signal: a 440 Hz tone at `amplitude` (full scale 1),
// or exact silence at 0.
struct Piece {
    double seconds;
    double amplitude;
};

std::vector<float> Made(const std::vector<Piece>& pieces, int rate)
{
    std::vector<float> out;
    for (const Piece& p : pieces) {
        const auto count = static_cast<std::size_t>(std::lround(p.seconds * rate));
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            out.push_back(static_cast<float>(p.amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
        }
    }
    return out;
}

// The pieces as a 16-bit mono 8000 Hz WAV (the exact path), or as 44.1 kHz
// stereo float (the resampled one).
void WriteSignal(const std::string& path, const std::vector<Piece>& pieces, bool resampled)
{
    if (!resampled) {
        std::vector<std::int16_t> samples;
        for (const float v : Made(pieces, kRate)) {
            samples.push_back(ToSample(v * 32768.0));
        }
        WriteFile(path, PcmWav(samples));
        return;
    }
    const std::vector<float> mono = Made(pieces, 44100);
    Sound sound{44100, 2, {}};
    for (const float v : mono) {
        sound.frames.insert(sound.frames.end(), {v, v});
    }
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, sound);
}

// Converts `in` with `options` (and --fast, quick and deterministic unless
// the options pick a quality) and decodes the result.
std::vector<std::int16_t> ConvertAndDecode(const TempDir& dir, const std::string& in, Names options,
                                           RunResult* run = nullptr)
{
    options.insert(options.begin(), "--fast");
    options.insert(options.end(), {in, dir / "out.bin"});
    const RunResult r = RunConverter(options);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    if (run != nullptr) {
        *run = r;
    }
    return DecodeAdpcm(ReadFile(dir / "out.bin"));
}

// Of the decoded sound, which the 4-bit coder's idle noise (about +-15) never
// brings near: where the tone is first and last heard.
struct Heard {
    std::size_t first = 0;
    std::size_t afterLast = 0;
};

Heard WhereTheToneIs(const std::vector<std::int16_t>& decoded)
{
    const auto loud = [](std::int16_t s) { return std::abs(s) >= 3000; };
    const auto first = std::find_if(decoded.begin(), decoded.end(), loud);
    const auto last = std::find_if(decoded.rbegin(), decoded.rend(), loud);
    return {static_cast<std::size_t>(first - decoded.begin()), static_cast<std::size_t>(decoded.rend() - last)};
}

double PeakDbfs(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (const std::int16_t s : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return 20.0 * std::log10(std::max(peak, 1) / 32768.0);
}

// --- --trim -------------------------------------------------------------------

struct TrimCase {
    const char* name;
    std::vector<Piece> pieces;
    bool resampled = false;
    // Samples of quiet the output keeps before and after the tone: 10 ms
    // (80), or what there is when less.
    std::size_t before = 80;
    std::size_t after = 80;
    // How far the edges may move: the coder takes a few samples to reach the
    // tone, and the resampler's filter rings a little ahead of a sharp onset.
    std::size_t tolerance = 8;
};

void PrintTo(const TrimCase& value, std::ostream* out)
{
    *out << value.name;
}

class Trimming : public testing::TestWithParam<TrimCase> { };

TEST_P(Trimming, KeepsTenMillisecondsAroundTheSound)
{
    const TrimCase& c = GetParam();
    TempDir dir;
    WriteSignal(dir / "in.wav", c.pieces, c.resampled);
    RunResult run;
    const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "in.wav", {"--trim"}, &run);
    EXPECT_EQ(run.err, "");
    double tone = 0.0;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        // From the first tone to the last, silences between them included.
        const bool inside = std::any_of(c.pieces.begin(), c.pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        [](const Piece& p) { return p.amplitude > 0; }) &&
                            std::any_of(c.pieces.begin() + static_cast<std::ptrdiff_t>(i), c.pieces.end(),
                                        [](const Piece& p) { return p.amplitude > 0; });
        tone += inside ? c.pieces[i].seconds : 0.0;
    }
    const double expected = tone * kRate + static_cast<double>(c.before + c.after);
    // Two samples a byte: one more when their count is odd.
    EXPECT_NEAR(static_cast<double>(decoded.size()), expected, 2.0 * static_cast<double>(c.tolerance) + 1.0);
    const Heard heard = WhereTheToneIs(decoded);
    EXPECT_NEAR(static_cast<double>(heard.first), static_cast<double>(c.before), static_cast<double>(c.tolerance));
    EXPECT_NEAR(static_cast<double>(decoded.size() - heard.afterLast), static_cast<double>(c.after),
                static_cast<double>(c.tolerance) + 1.0);
}

INSTANTIATE_TEST_SUITE_P(MadeSignals, Trimming,
                         testing::Values(
                             // Longer than a block (32768 samples) at either side.
                             TrimCase{"ToneBetweenLongSilences", {{5.0, 0}, {1.0, 0.3}, {5.0, 0}}},
                             TrimCase{"NoSilence", {{1.0, 0.3}}, false, 0, 0},
                             TrimCase{"SilenceOnlyBefore", {{0.5, 0}, {1.0, 0.3}}, false, 80, 0},
                             TrimCase{"SilenceOnlyAfter", {{1.0, 0.3}, {0.5, 0}}, false, 0, 80},
                             TrimCase{
                                 "LessThanTheMarginOfSilence", {{0.005, 0}, {1.0, 0.3}, {0.002, 0}}, false, 40, 16},
                             // A quiet stretch inside the sound, longer than a block, stays.
                             TrimCase{"LongPauseBetweenTones", {{0.5, 0}, {1.0, 0.3}, {6.0, 0}, {1.0, 0.3}, {0.5, 0}}},
                             TrimCase{"ResampledStereo", {{0.5, 0}, {1.0, 0.3}, {0.7, 0}}, true, 80, 80, 40}),
                         [](const testing::TestParamInfo<TrimCase>& p) { return std::string(p.param.name); });

// However the samples come in blocks, exactly the range is passed on: as it
// is where the range reaches the signal's own ends, and the same faded
// samples where it cuts.
TEST(TrimStage, PassesOnTheRangeWhateverTheBlocks)
{
    std::vector<std::int16_t> samples(30);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(1000 + i);
    }
    const auto kept = [&samples](SampleRange keep, std::size_t block) {
        std::vector<std::int16_t> copy = samples;
        Trim trim(TrimShape{keep, keep, copy.size()});
        std::vector<std::int16_t> out;
        for (std::size_t at = 0; at < copy.size(); at += block) {
            const auto piece = trim.Keep(std::span(copy).subspan(at, std::min(block, copy.size() - at)));
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    };
    for (const SampleRange keep : {SampleRange{5, 12}, SampleRange{0, 30}, SampleRange{0, 0}, SampleRange{29, 30}}) {
        const std::vector<std::int16_t> whole = kept(keep, samples.size());
        ASSERT_EQ(whole.size(), keep.end - keep.begin);
        for (const std::size_t block : {1u, 3u, 7u}) {
            EXPECT_EQ(kept(keep, block), whole) << keep.begin << "-" << keep.end << " in blocks of " << block;
        }
    }
    EXPECT_EQ(kept({0, 30}, 30), samples);
}

// 2 s of hiss peaking at `hiss` steps with a 440 Hz tone at `tone` (full
// scale 1) from 0.5 s to 1.5 s.
std::vector<std::int16_t> ToneInHiss(int hiss, double tone)
{
    std::vector<std::int16_t> samples = FullScaleNoise(2 * kRate, 11);
    for (std::int16_t& s : samples) {
        s = static_cast<std::int16_t>(s * hiss / 32768);
    }
    const std::vector<float> made = Made({{1.0, tone}}, kRate);
    for (std::size_t i = 0; i < made.size(); ++i) {
        samples[kRate / 2 + i] = ToSample(samples[kRate / 2 + i] + made[i] * 32768.0);
    }
    return samples;
}

int Loudest(std::span<const std::int16_t> samples)
{
    int loudest = 0;
    for (const std::int16_t s : samples) {
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    return loudest;
}

// Where --trim cuts into a hiss, the kept edges fade in and out over 5 ms:
// the first and last samples are near silence, not a step up to the hiss.
// Raised by a gain, the edges stay as loud as they came, below the
// threshold, while the sound itself is raised.
TEST(CleanTrims, FadeAtTheCutsAndKeepTheEdgesBelowTheThreshold)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(ToneInHiss(330, 0.05)));  // hiss at -40 dBFS, tone at -26
    const struct {
        Names options;
        int tone;  // about what the tone and hiss peak at, decoded
    } cases[] = {{{"--trim=-30"}, 1970}, {{"--trim=-30", "--gain=+20"}, 19700}};
    for (const auto& c : cases) {
        const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "in.wav", c.options);
        const std::span<const std::int16_t> out(decoded);
        ASSERT_GT(out.size(), 2 * kTrimMarginSamples);
        const std::string name = c.options.back();
        // The 4-bit coder's idle noise is about +-15.
        EXPECT_LT(Loudest(out.first(4)), 60) << name;
        EXPECT_LT(Loudest(out.last(4)), 60) << name;
        // The edges, no louder than they came in: below -30 dBFS, 1036 steps.
        const int edges = std::max(Loudest(out.subspan(kTrimFadeSamples, kTrimMarginSamples - kTrimFadeSamples)),
                                   Loudest(out.last(kTrimMarginSamples).first(kTrimMarginSamples - kTrimFadeSamples)));
        EXPECT_GT(edges, 150) << name;
        EXPECT_LT(edges, 1036 + 60) << name;
        EXPECT_NEAR(Loudest(out.subspan(kTrimMarginSamples + 100, kRate / 2)), c.tone, c.tone / 5) << name;
    }
}

// --trim=peak-DB: a threshold below the file's own peak, so a quiet sound
// keeps its tail where an absolute threshold would cut it all.
TEST(CleanTrims, ThresholdBelowThePeakKeepsAQuietSound)
{
    TempDir dir;
    for (const double amplitude : {0.003, 0.5}) {
        WriteSignal(dir / "in.wav", {{0.5, 0}, {1.0, amplitude}, {0.5, 0}}, false);
        const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "in.wav", {"--trim=peak-20"});
        EXPECT_NEAR(static_cast<double>(decoded.size()), kRate + 2 * kTrimMarginSamples, 3.0) << amplitude;
    }
    // The quiet one, under an absolute threshold above it, is cut whole.
    WriteSignal(dir / "in.wav", {{0.5, 0}, {1.0, 0.003}, {0.5, 0}}, false);
    const RunResult quiet = RunConverter({"--trim=-40", dir / "in.wav", dir / "out.bin"});
    EXPECT_NE(quiet.err.find("it is silent throughout (nothing reaches -40 dBFS)"), std::string::npos) << quiet.err;
    // Digital silence has no peak to be below.
    WriteFile(dir / "zeros.wav", PcmWav(std::vector<std::int16_t>(800)));
    const RunResult zeros = RunConverter({"--trim=peak-50", dir / "zeros.wav", dir / "out.bin"});
    EXPECT_EQ(zeros.err, "tonvelk.exe: " + dir / "zeros.wav" +
                             ": warning: it is silent throughout (nothing but digital silence); the output is empty\n");
}

// Quiet is not only digital silence: a hiss below -60 dBFS goes too. What is
// left is nothing, which is said once; the output is then empty.
TEST(TrimmingSilence, EmptiesASilentFileWithOneWarning)
{
    TempDir dir;
    std::vector<std::int16_t> hiss = FullScaleNoise(3 * kRate);
    for (auto& s : hiss) {
        s = static_cast<std::int16_t>(s / 1024);  // at most 32: just under -60 dBFS
    }
    for (const auto& [name, samples] :
         {std::pair{"hiss.wav", hiss}, std::pair{"zeros.wav", std::vector<std::int16_t>(800)}}) {
        WriteFile(dir / name, PcmWav(samples));
        const RunResult r = RunConverter({"--trim", "--report", dir / name, dir / "out.bin"});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err, "tonvelk.exe: " + dir / name +
                             ": warning: it is silent throughout (nothing reaches -60 dBFS); the output is empty\n");
        // The warning names the threshold it was given.
        const RunResult at40 = RunConverter({"--trim=-40.5", dir / name, dir / "out.bin"});
        EXPECT_EQ(at40.err,
                  "tonvelk.exe: " + dir / name +
                      ": warning: it is silent throughout (nothing reaches -40.5 dBFS); the output is empty\n");
        EXPECT_EQ(r.out, dir / name + ": 0:00.00 of sound, 0 bytes, silent; cut all " +
                             (samples.size() == 800 ? "0:00.10" : "0:03.00") + "\n");
        EXPECT_EQ(ReadFile(dir / "out.bin"), Bytes{});
    }
    // Nothing to trim is no warning.
    WriteFile(dir / "empty.wav", PcmWav({}));
    const RunResult empty = RunConverter({"--trim", dir / "empty.wav", dir / "out.bin"});
    EXPECT_EQ(empty.exitStatus, 0);
    EXPECT_EQ(empty.err, "");
}

// A recorded effect: 0.4 s of tone in 1.8 s of a microphone's hiss at about
// -54 dBFS RMS (its peaks at -49 dBFS). At the default -60 dBFS the hiss is
// sound and all of it stays; --trim=-40 keeps the tone and 10 ms either side.
TEST(TrimmingAHissFloor, KeepsWhatTheThresholdLetsThrough)
{
    TempDir dir;
    std::vector<std::int16_t> effect = FullScaleNoise(static_cast<std::size_t>(1.8 * kRate));
    const std::vector<float> tone = Made({{0.4, 0.3}}, kRate);
    const std::size_t toneStart = kRate / 2;
    for (std::size_t i = 0; i < effect.size(); ++i) {
        const double hiss = effect[i] / 290.0;
        const double sound = i >= toneStart && i - toneStart < tone.size() ? tone[i - toneStart] * 32768.0 : 0.0;
        effect[i] = ToSample(hiss + sound);
    }
    WriteFile(dir / "effect.wav", PcmWav(effect));
    const struct {
        Names options;
        double keptSamples;
    } cases[] = {
        {{"--trim"}, 1.8 * kRate},
        {{"--trim=-60"}, 1.8 * kRate},
        {{"--trim=-40"}, 0.4 * kRate + 2 * 80},
    };
    for (const auto& c : cases) {
        const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "effect.wav", c.options);
        EXPECT_NEAR(static_cast<double>(decoded.size()), c.keptSamples, 80.0) << c.options[0];
    }
    // The report says what was cut: the 0.5 s of hiss before the tone and
    // the 0.9 s after it, less the 10 ms kept on either side.
    RunResult run;
    ConvertAndDecode(dir, dir / "effect.wav", {"--trim=-40", "--report"}, &run);
    EXPECT_TRUE(run.out.ends_with("; cut 0:00.49 at the start, 0:00.89 at the end\n")) << run.out;
}

// --- --normalize and --gain ---------------------------------------------------

struct LevelCase {
    const char* name;
    Names options;
    double amplitude;  // of the input tone, full scale 1 (a float file may go beyond)
    double peakDbfs;  // expected after decoding
    bool resampled = false;
};

void PrintTo(const LevelCase& value, std::ostream* out)
{
    *out << value.name;
}

class Levels : public testing::TestWithParam<LevelCase> { };

// The coder's decoded peak strays a little from the input's: within 0.5 dB.
TEST_P(Levels, ComesOutWhereItIsAskedFor)
{
    const LevelCase& c = GetParam();
    TempDir dir;
    WriteSignal(dir / "in.wav", {{0.1, 0}, {1.0, c.amplitude}, {0.1, 0}}, c.resampled);
    EXPECT_NEAR(PeakDbfs(ConvertAndDecode(dir, dir / "in.wav", c.options)), c.peakDbfs, 0.5);
}

// A -12 dBFS tone (0.25); -6 dB halves it, +6 dB doubles it.
INSTANTIATE_TEST_SUITE_P(
    MadeSignals, Levels,
    testing::Values(LevelCase{"Unchanged", {}, 0.25, -12.04}, LevelCase{"GainMinus6", {"--gain", "-6"}, 0.25, -18.04},
                    LevelCase{"GainPlus6", {"--gain", "+6"}, 0.25, -6.04},
                    LevelCase{"GainClipsAtFullScale", {"--gain", "20"}, 0.25, 0.0},
                    LevelCase{"Normalize", {"--normalize"}, 0.25, -1.0},
                    LevelCase{"NormalizeAfterGainCounts", {"--gain", "-6", "--normalize"}, 0.25, -1.0},
                    LevelCase{"GainAfterNormalizeCounts", {"--normalize", "--gain", "-6"}, 0.25, -18.04},
                    LevelCase{"NormalizeResampled", {"--normalize", "--trim"}, 0.25, -1.0, true},
                    // A float file may peak above full scale: measured before
                    // rounding, it is brought down instead of clipped.
                    LevelCase{"NormalizeAFloatFileBeyondFullScale", {"--normalize"}, 2.0, -1.0, true},
                    LevelCase{"GainResampled", {"--gain", "-6"}, 0.25, -18.04, true}),
    [](const testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// One infinite sample (and one NaN) in a float file is a broken sample, not
// a level: taken as full scale (NaN as silence) with a warning, it leaves
// the tone around it at the level asked for, not at -400 dB.
TEST(NonFiniteSamples, AreTakenAsFullScaleWithAWarning)
{
    TempDir dir;
    Sound tone{kRate, 1, Made({{1.0, 0.25}}, kRate)};
    tone.frames[kRate / 2] = std::numeric_limits<float>::infinity();
    tone.frames[kRate / 4] = std::numeric_limits<float>::quiet_NaN();
    WriteSound(dir / "inf.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, tone);
    for (const char* option : {"--normalize", "--loudness=-16"}) {
        RunResult run;
        const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "inf.wav", {"--report", option}, &run);
        EXPECT_NE(run.err.find("warning: 2 samples are not a number (infinite or NaN): taken as full scale"),
                  std::string::npos)
            << run.err;
        // The tone's own peak, a quarter of a second from the broken ones.
        const std::vector<std::int16_t> quarter(decoded.begin() + kRate / 2 + 400, decoded.end() - 400);
        EXPECT_GT(PeakDbfs(quarter), -20.0) << option << ": " << run.out;
    }
}

// A square wave's steep edges make the codes overshoot: the samples' peak at
// -1 dBFS once decoded to full scale. What the device plays is what counts,
// with every encoder, straight from the file or resampled.
TEST(NormalizedSquareWave, DecodesToAPeakAtMinusOneDbfsOrBelow)
{
    TempDir dir;
    std::vector<std::int16_t> square(kRate / 2);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = static_cast<std::int16_t>(i / 9 % 2 == 0 ? 8000 : -8000);  // about 444 Hz
    }
    WriteFile(dir / "square.wav", PcmWav(square));
    Sound stereo{44100, 2, {}};
    for (std::size_t i = 0; i < 44100 / 2; ++i) {
        const float v = i / 50 % 2 == 0 ? 0.25f : -0.25f;  // 441 Hz
        stereo.frames.insert(stereo.frames.end(), {v, v});
    }
    WriteSound(dir / "square44k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, stereo);
    for (const char* file : {"square.wav", "square44k.wav"}) {
        for (const char* quality : {"--quality=fast", "--quality=high", "--quality=best"}) {
            // ConvertAndDecode adds --fast first; the quality given later counts.
            const double peak = PeakDbfs(ConvertAndDecode(dir, dir / file, {"--normalize", quality}));
            EXPECT_LE(peak, -1.0) << file << " " << quality;
            // Brought down by the overshoot, not to silence. (Shaped noise,
            // the searches' default, lets the edges overshoot a little more.)
            EXPECT_GE(peak, -5.0) << file << " " << quality;
        }
    }
    // A file starts over at a lower level; a stream, which cannot, tries the
    // level out first, and comes to the same bytes.
    ASSERT_EQ(RunConverter({"--normalize", dir / "square.wav", dir / "file.bin"}).exitStatus, 0);
    const RunResult stream = RunConverter({"--normalize", dir / "square.wav", "-"});
    ASSERT_EQ(stream.exitStatus, 0) << stream.err;
    EXPECT_EQ(Bytes(stream.out.begin(), stream.out.end()), ReadFile(dir / "file.bin"));
}

// What libebur128 measures of decoded samples: their integrated loudness in
// LUFS and their true peak in dBTP.
std::pair<double, double> MeasuredLoudness(const std::vector<std::int16_t>& decoded)
{
    ebur128_state* state = ebur128_init(1, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_short(state, decoded.data(), decoded.size());
    double lufs = 0.0;
    double peak = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_true_peak(state, 0, &peak);
    ebur128_destroy(&state);
    return std::pair{lufs, 20.0 * std::log10(peak)};
}

// The true peak of decoded samples as a meter that resamples to 192 kHz
// finds it, in dBTP: sox's very-high-quality resampler, independent of the
// converter's own interpolator, and the highest sample it gives.
double TruePeakAt192kHz(const TempDir& dir, const std::vector<std::int16_t>& decoded)
{
    Bytes pcm(decoded.size() * 2);
    std::memcpy(pcm.data(), decoded.data(), pcm.size());
    WriteFile(dir / "played.raw", pcm);
    const RunResult r = Run(TONVELK_SOX, {"-D",
                                          "-t",
                                          "raw",
                                          "-r",
                                          "8000",
                                          "-e",
                                          "signed-integer",
                                          "-b",
                                          "16",
                                          "-c",
                                          "1",
                                          dir / "played.raw",
                                          "-t",
                                          "raw",
                                          "-e",
                                          "floating-point",
                                          "-b",
                                          "32",
                                          dir / "192k.raw",
                                          "rate",
                                          "-v",
                                          "192000"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const Bytes upsampled = ReadFile(dir / "192k.raw");
    float peak = 0.0f;
    for (std::size_t i = 0; i + 4 <= upsampled.size(); i += 4) {
        float v = 0.0f;
        std::memcpy(&v, upsampled.data() + i, 4);
        peak = std::max(peak, std::abs(v));
    }
    return 20.0 * std::log10(peak);
}

// --loudness brings each kind of sound to the same loudness, measured on what
// the device plays: libebur128 on the decoded output, within 1 LU of the
// target, its true peak at 192 kHz never past -1 dBTP. A target the peaks do
// not allow stops at that ceiling.
TEST(LoudnessTarget, ComesOutWithinOneLuAfterDecoding)
{
    const auto measured = MeasuredLoudness;
    std::vector<std::int16_t> burst(2 * kRate);  // 0.6 s of noise inside 2 s
    const std::vector<std::int16_t> noise = FullScaleNoise(burst.size());
    for (std::size_t i = kRate / 2; i < kRate / 2 + 6 * kRate / 10; ++i) {
        burst[i] = static_cast<std::int16_t>(noise[i] / 20);
    }
    std::vector<std::int16_t> tone;
    for (const float v : Made({{2.0, 0.05}}, kRate)) {
        tone.push_back(ToSample(v * 32768.0));
    }
    TempDir dir;
    WriteFile(dir / "tone.wav", PcmWav(tone));
    WriteFile(dir / "burst.wav", PcmWav(burst));
    WriteFile(dir / "speech.wav", PcmWav(SpeechLike(3 * kRate)));
    // Speech at about -70 LUFS, much of it below the -70 LUFS gate at its
    // own level but not once brought to the target.
    std::vector<std::int16_t> quiet = SpeechLike(6 * kRate);
    for (std::int16_t& sample : quiet) {
        sample = static_cast<std::int16_t>(sample / 460);
    }
    WriteFile(dir / "quiet.wav", PcmWav(quiet));
    for (const char* file : {"tone.wav", "burst.wav", "speech.wav", "quiet.wav"}) {
        for (const double target : {-16.0, -23.0}) {
            const std::string option = "--loudness=" + std::to_string(target);
            const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / file, {"--quality=high", option});
            EXPECT_NEAR(measured(decoded).first, target, 1.0) << file << " " << option;
            EXPECT_LE(TruePeakAt192kHz(dir, decoded), -1.0) << file << " " << option;
        }
        const std::vector<std::int16_t> loudest = ConvertAndDecode(dir, dir / file, {"--quality=high", "--loudness=0"});
        const double peak = TruePeakAt192kHz(dir, loudest);
        EXPECT_LE(peak, -1.0) << file << " at 0 LUFS";
        // Held 0.5 dB below the ceiling by the converter's own meter, and
        // at most 1.5 dB below that by the tries that bring it down.
        EXPECT_GE(peak, -3.0) << file << " at 0 LUFS";
        EXPECT_LT(measured(loudest).first, -1.0) << file << " at 0 LUFS";
    }
}

// Sounds whose peaks stand in the way of the target: the limiter takes them
// down so the target is reached all the same, within 1 LU of it and never
// past -1 dBTP, as the report says too.
struct LimitedCase {
    const char* name;
    std::vector<std::int16_t> samples;
};

void PrintTo(const LimitedCase& value, std::ostream* out)
{
    *out << value.name;
}

// 0.5 s: a click, a 1200 Hz ring near full scale that dies away in about
// 30 ms, the rest silence.
std::vector<std::int16_t> LoudShortClick()
{
    std::vector<std::int16_t> click(kRate / 2);
    for (std::size_t i = 0; i < kRate / 8; ++i) {
        const double t = static_cast<double>(i) / kRate;
        click[kRate / 10 + i] = ToSample(31000.0 * std::sin(2.0 * std::numbers::pi * 1200.0 * t) * std::exp(-t / 0.03));
    }
    return click;
}

// 3 s of a speech-like line with three plosives, short bursts of noise that
// peak well above the voice.
std::vector<std::int16_t> SpeechLine()
{
    std::vector<std::int16_t> line = SpeechLike(3 * kRate);
    const std::vector<std::int16_t> noise = FullScaleNoise(kRate / 200, 5);
    for (const int at : {kRate / 2, 3 * kRate / 2, 5 * kRate / 2}) {
        for (std::size_t i = 0; i < noise.size(); ++i) {
            line[static_cast<std::size_t>(at) + i] = static_cast<std::int16_t>(noise[i] * 9 / 10);
        }
    }
    return line;
}

// 1 s: a falling 120 Hz thump with a noisy attack, decaying in about 150 ms.
std::vector<std::int16_t> DrumHit()
{
    std::vector<std::int16_t> hit(kRate);
    const std::vector<std::int16_t> noise = FullScaleNoise(hit.size(), 7);
    double phase = 0.0;
    for (std::size_t i = 0; i < hit.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * std::numbers::pi * (60.0 + 60.0 * std::exp(-t / 0.05)) / kRate;
        const double body = std::sin(phase) * std::exp(-t / 0.15);
        const double attack = noise[i] / 32768.0 * std::exp(-t / 0.01);
        hit[i] = ToSample(29000.0 * (0.8 * body + 0.2 * attack));
    }
    return hit;
}

// 2 s of hiss at about -40 dBFS with one sample `spike` steps high.
std::vector<std::int16_t> QuietWithSpike(int spike)
{
    std::vector<std::int16_t> quiet = FullScaleNoise(2 * kRate, 3);
    for (std::int16_t& s : quiet) {
        s = static_cast<std::int16_t>(s / 100);
    }
    quiet[static_cast<std::size_t>(kRate)] = static_cast<std::int16_t>(spike);
    return quiet;
}

class LoudnessLimiter : public testing::TestWithParam<LimitedCase> { };

TEST_P(LoudnessLimiter, ReachesTheTargetWithoutPassingTheCeiling)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(GetParam().samples));
    const auto [before, beforePeak] = MeasuredLoudness(GetParam().samples);
    for (const double target : {-16.0, -14.0}) {
        RunResult run;
        const std::string option = "--loudness=" + std::to_string(target);
        const std::vector<std::int16_t> decoded =
            ConvertAndDecode(dir, dir / "in.wav", {"--quality=high", "--fail-on-warning", "--report", option}, &run);
        const auto [lufs, peak] = MeasuredLoudness(decoded);
        EXPECT_NEAR(lufs, target, 1.0) << option;
        EXPECT_LE(peak, -1.0) << option;
        EXPECT_LE(TruePeakAt192kHz(dir, decoded), -1.0) << option;
        // The level alone would have stopped short: the peaks were in the way.
        if (target == -14.0) {
            EXPECT_GT(target - before, -1.0 - beforePeak) << option;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "; loudness %.1f LUFS, true peak ", lufs);
        EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, LoudnessLimiter,
                         testing::Values(LimitedCase{"LoudShortClick", LoudShortClick()},
                                         LimitedCase{"DrumHit", DrumHit()}, LimitedCase{"SpeechLine", SpeechLine()},
                                         LimitedCase{"QuietEffectWithOneSpike", QuietWithSpike(3000)}),
                         [](const testing::TestParamInfo<LimitedCase>& p) { return std::string(p.param.name); });

// 2 s of hiss at about -50 dBFS with a crack in the middle: a few
// milliseconds of full-scale noise that rings at the band's edge.
std::vector<std::int16_t> CrackInHiss()
{
    std::vector<std::int16_t> hiss = FullScaleNoise(2 * kRate, 13);
    for (std::int16_t& s : hiss) {
        s = static_cast<std::int16_t>(s / 300);
    }
    const std::vector<std::int16_t> crack = FullScaleNoise(kRate / 250, 17);
    for (std::size_t i = 0; i < crack.size(); ++i) {
        hiss[static_cast<std::size_t>(kRate) + i] = static_cast<std::int16_t>(crack[i] * (i % 2 == 0 ? 1 : -1) / 2);
    }
    return hiss;
}

// The searches many times slower in the sanitizer build, where the best
// one would take minutes here.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kTruePeakQualities[] = {"--quality=fast", "--quality=high"};
#else
constexpr const char* kTruePeakQualities[] = {"--quality=fast", "--quality=high", "--quality=best"};
#endif

// What the device plays stays below -1 dBTP by a 192 kHz meter, at every
// quality, for the sounds whose peaks fall between the samples: a crack in
// hiss, loud speech and the effects above.
TEST(LoudnessTruePeak, StaysBelowTheCeilingAt192kHz)
{
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::int16_t> samples;
    } sounds[] = {{"crack", CrackInHiss()},
                  {"speech", SpeechLine()},
                  {"click", LoudShortClick()},
                  {"drum", DrumHit()},
                  {"spike", QuietWithSpike(3000)}};
    for (const auto& sound : sounds) {
        WriteFile(dir / "in.wav", PcmWav(sound.samples));
        for (const char* quality : kTruePeakQualities) {
            for (const char* target : {"--loudness=-16", "--loudness=-10"}) {
                const std::vector<std::int16_t> decoded = ConvertAndDecode(dir, dir / "in.wav", {quality, target});
                EXPECT_LE(TruePeakAt192kHz(dir, decoded), -1.0) << sound.name << " " << quality << " " << target;
            }
        }
    }
}

// A spike the limiter could bring under the ceiling only by flattening it
// audibly: the file comes out at the loudest level within the limit, and a
// warning says how far it got; --fail-on-warning fails and writes nothing.
TEST(LoudnessLimiter, WarnsWhereTheTargetIsOutOfReach)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(QuietWithSpike(32767)));
    const RunResult warned = RunConverter({"--loudness=-16", "--report", dir / "in.wav", dir / "out.bin"});
    ASSERT_EQ(warned.exitStatus, 0) << warned.err;
    const auto [lufs, peak] = MeasuredLoudness(DecodeAdpcm(ReadFile(dir / "out.bin")));
    EXPECT_LT(lufs, -17.0);
    EXPECT_LE(peak, -1.0);
    char reached[64];
    std::snprintf(reached, sizeof reached, "reached %.1f LUFS of -16: ", lufs);
    EXPECT_EQ(warned.err, "tonvelk.exe: " + dir / "in.wav" + ": warning: " + reached +
                              "its peaks would need more than 12 dB of limiting to stay below -1 dBTP; converted at "
                              "the loudest level within that\n");
    const RunResult failed = RunConverter({"--loudness=-16", "--fail-on-warning", dir / "in.wav", dir / "failed.bin"});
    EXPECT_EQ(failed.exitStatus, 6);
    EXPECT_NE(failed.err.find(reached), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("a failure with --fail-on-warning"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "failed.bin"));
}

// Silence has no peak to bring up: --normalize leaves it, and a gain of 0 dB
// any file, exactly as it was.
TEST(LevelUnchanged, LeavesSilenceAndZeroGainByteForByte)
{
    TempDir dir;
    WriteFile(dir / "zeros.wav", PcmWav(std::vector<std::int16_t>(801)));
    WriteFile(dir / "speech.wav", PcmWav(SpeechLike(kRate)));
    for (const char* name : {"zeros.wav", "speech.wav"}) {
        ASSERT_EQ(RunConverter({dir / name, dir / "plain.bin"}).exitStatus, 0);
        const Names options = std::string(name) == "zeros.wav" ? Names{"--normalize"} : Names{"--gain", "0"};
        Names args = options;
        args.insert(args.end(), {dir / name, dir / "shaped.bin"});
        ASSERT_EQ(RunConverter(args).exitStatus, 0);
        EXPECT_EQ(ReadFile(dir / "shaped.bin"), ReadFile(dir / "plain.bin")) << name;
    }
}

// Quiet that no 400 ms of reaches -70 LUFS at its own level is silence to
// every level option and to --analyze: dither, or a tone far below the gate,
// comes out exactly as it went in, never raised into loud noise, and the
// report and the analysis say so.
TEST(QuietBelowTheGate, StaysAsItIsWithEveryLevelOption)
{
    TempDir dir;
    std::vector<std::int16_t> dither = FullScaleNoise(kRate, 11);  // +-2 steps: -96 dBFS RMS
    for (std::int16_t& s : dither) {
        s = static_cast<std::int16_t>(s / 6554);
    }
    WriteFile(dir / "dither.wav", PcmWav(dither));
    std::vector<std::int16_t> tone(2 * kRate);  // 1 kHz at -78 dBFS
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = ToSample(32768.0 * std::pow(10.0, -78.0 / 20.0) *
                           std::sin(std::numbers::pi * static_cast<double>(i) / 4.0));
    }
    WriteFile(dir / "tone.wav", PcmWav(tone));
    const std::string said = "; gain +0.0 dB, silent (no 400 ms reaches -70 LUFS): left as it is";
    for (const char* name : {"dither.wav", "tone.wav"}) {
        ASSERT_EQ(RunConverter({dir / name, dir / "plain.bin"}).exitStatus, 0);
        for (const char* option : {"--loudness=-16", "--loudness=-23", "--loudness=-10", "--normalize"}) {
            const RunResult run = RunConverter({"--report", option, dir / name, dir / "level.bin"});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            EXPECT_EQ(ReadFile(dir / "level.bin"), ReadFile(dir / "plain.bin")) << name << " " << option;
            EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
            const RunResult analyzed = RunConverter({option, "--analyze", dir / name});
            EXPECT_TRUE(analyzed.out.ends_with(said + "\n")) << analyzed.out;
            const RunResult json = RunConverter({option, "--format=json", "--analyze", dir / name});
            EXPECT_TRUE(json.out.ends_with("\"gain_db\":0.00}\n")) << json.out;
        }
    }
}

// --- --report -----------------------------------------------------------------

struct ReportCase {
    const char* name;
    Names options;
    std::size_t samples;
    std::string duration;
};

void PrintTo(const ReportCase& value, std::ostream* out)
{
    *out << value.name;
}

class Report : public testing::TestWithParam<ReportCase> { };

// The line's size is the file's, and its SNR the one the decoded output has
// against the samples that went in (to the printed tenth).
TEST_P(Report, TellsTheFilesSizeAndTheDecodedSoundsSnr)
{
    const ReportCase& c = GetParam();
    TempDir dir;
    const std::vector<std::int16_t> samples = SpeechLike(c.samples);
    WriteFile(dir / "in.wav", PcmWav(samples));
    Names args = c.options;
    args.insert(args.end(), {"--report", dir / "in.wav", dir / "out.bin"});
    const RunResult r = RunConverter(args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const Bytes bytes = ReadFile(dir / "out.bin");
    std::string size = std::to_string(bytes.size());
    for (std::size_t at = size.size(); at > 3; at -= 3) {
        size.insert(at - 3, ",");
    }
    const std::string head = dir / "in.wav" + ": " + c.duration + " of sound, " + size + " bytes, ";
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    ASSERT_EQ(r.out.substr(r.out.size() - 4), " dB\n") << r.out;
    const double reported = std::atof(r.out.substr(head.size()).c_str());
    EXPECT_NEAR(reported, SignalToNoiseDb(samples, DecodeAdpcm(bytes)), 0.05 + 1e-9) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Encoders, Report,
                         testing::Values(ReportCase{"Fast", {"--fast"}, 20001, "0:02.50"},
                                         ReportCase{"High", {}, 20001, "0:02.50"},
                                         ReportCase{"Best", {"--quality", "best"}, 4000, "0:00.50"},
                                         ReportCase{"OverAMinute", {"--fast"}, 61 * kRate + 2003, "1:01.25"}),
                         [](const testing::TestParamInfo<ReportCase>& p) { return std::string(p.param.name); });

// A report that has nowhere to go is a failure that names INPUT; with
// standard output closed it is known before any work.
TEST(ReportWithoutStandardOutput, FailsNamingTheInput)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    RunOptions closed;
    closed.closeStandardOutput = true;
    const RunResult r = RunConverter({"--report", dir / "in.wav", dir / "out.bin"}, closed);
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.err, Line(dir / "in.wav", "standard output is closed"));
    EXPECT_EQ(dir.Entries(), Names{"in.wav"});
    WriteFile(dir / "in.bin", kKnownBytes);
    const RunResult decoded = RunConverter({"--decode", dir / "in.bin", "-"}, closed);
    EXPECT_EQ(decoded.exitStatus, 4);
    EXPECT_EQ(decoded.err, Line(dir / "in.bin", "standard output is closed"));

    RunOptions full;
    full.standardOutputPath = "/dev/full";
    const RunResult onFull = RunConverter({"--report", dir / "in.wav", dir / "out.bin"}, full);
    EXPECT_EQ(onFull.exitStatus, 4);
    EXPECT_EQ(onFull.err, Line(dir / "in.wav", "cannot write the report to standard output"));
}

TEST(ReportLine, WritesLongDurationsGroupedSizesAndSilence)
{
    const struct {
        ConversionSummary summary;
        std::string line;
    } cases[] = {
        {{3600 * 8000 + 40, 1234567, 1e12, 1000000, {}, {}, {}}, "a: 1:00:00.01 of sound, 1,234,567 bytes, 60.0 dB"},
        {{59 * 8000 + 7959, 999, 100.0, 0, {}, {}, {}}, "a: 0:59.99 of sound, 999 bytes, 20.0 dB"},
        {{800, 400, 0.0, 2500, {}, {}, {}}, "a: 0:00.10 of sound, 400 bytes, silent"},
        {{800, 400, 100.0, 1, std::pair<std::uint64_t, std::uint64_t>{4000, 7120}, 6.26, {}},
         "a: 0:00.10 of sound, 400 bytes, 20.0 dB; cut 0:00.50 at the start, 0:00.89 at the end; gain +6.3 dB"},
        {{800, 400, 100.0, 1, std::nullopt, -12.0}, "a: 0:00.10 of sound, 400 bytes, 20.0 dB; gain -12.0 dB"},
        {{800, 400, 100.0, 1, std::nullopt, -0.04}, "a: 0:00.10 of sound, 400 bytes, 20.0 dB; gain +0.0 dB"},
        // From the searches, the weighted figure last; none without signal.
        {{800, 400, 1e4, 400, std::nullopt, 3.0, 10.0},
         "a: 0:00.10 of sound, 400 bytes, 14.0 dB; gain +3.0 dB; weighted SNR 30.0 dB"},
        {{800, 400, 0.0, 4, std::nullopt, std::nullopt, 0.1}, "a: 0:00.10 of sound, 400 bytes, silent"},
        // --loudness: what the device plays, last, after the figures the window reads.
        {{800, 400, 100.0, 1, std::nullopt, 3.0, std::nullopt, ConversionSummary::Loudness{-16.04, -1.26}},
         "a: 0:00.10 of sound, 400 bytes, 20.0 dB; gain +3.0 dB; loudness -16.0 LUFS, true peak -1.3 dBTP"},
        {{800, 400, 0.0, 0, std::nullopt, 0.0, std::nullopt, ConversionSummary::Loudness{std::nullopt, -99.0}},
         "a: 0:00.10 of sound, 400 bytes, silent; gain +0.0 dB; loudness silent, true peak -99.0 dBTP"},
        // Nothing played (all of it trimmed): no peak, in words.
        {{0, 0, 0.0, 0, std::nullopt, 12.0, std::nullopt,
          ConversionSummary::Loudness{std::nullopt, -std::numeric_limits<double>::infinity()}},
         "a: 0:00.00 of sound, 0 bytes, silent; gain +12.0 dB; loudness silent, no peak"},
        // A level that leaves silence as it is says so.
        {{800, 400, 1.0, 4, std::nullopt, 0.0, std::nullopt, std::nullopt, true},
         "a: 0:00.10 of sound, 400 bytes, -6.0 dB; gain +0.0 dB, silent (no 400 ms reaches -70 LUFS): left as it is"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportLine("a", c.summary), c.line);
    }
}

// --- Command line -------------------------------------------------------------

TEST(LevelTrimReportOptions, AreRefusedWhenTheyCannotBeFollowed)
{
    const std::string usage = "usage: tonvelk.exe [OPTION...] INPUT OUTPUT (see tonvelk.exe --help)\n";
    const std::string number = "a number of decibels from -100 to 100";
    const std::string threshold = "a number of decibels from -100 to 0, or peak-DB";
    const std::string lufs = "a loudness in LUFS from -70 to 0";
    const struct {
        Names args;
        std::string reason;
    } cases[] = {
        {{"--gain", "in.wav", "out.bin"}, "--gain needs " + number},
        {{"--gain", "--trim", "in.wav", "out.bin"}, "--gain takes " + number + ", not '--trim'"},
        {{"--gain", "6dB", "in.wav", "out.bin"}, "--gain takes " + number + ", not '6dB'"},
        {{"--gain", "101", "in.wav", "out.bin"}, "--gain takes " + number + ", not '101'"},
        {{"--gain", "nan", "in.wav", "out.bin"}, "--gain takes " + number + ", not 'nan'"},
        {{"--gain", "", "in.wav", "out.bin"}, "--gain takes " + number + ", not ''"},
        {{"--gain", "+-6", "in.wav", "out.bin"}, "--gain takes " + number + ", not '+-6'"},
        {{"--gain", "6", "--decode", "in.bin", "out.wav"}, "--gain does not go with --decode"},
        {{"--decode", "--trim", "in.bin", "out.wav"}, "--trim does not go with --decode"},
        {{"--normalize", "--decode", "in.bin", "out.wav"}, "--normalize does not go with --decode"},
        {{"--decode", "--report", "in.bin", "out.wav"}, "--report does not go with --decode"},
        {{"--report", "in.wav", "-"}, "--report prints to standard output, which OUTPUT - already takes"},
        // Standard output is a file here: these name it too.
        {{"--report", "in.wav", "/dev/stdout"},
         "--report prints to standard output, which is the same file as OUTPUT '/dev/stdout'"},
        {{"--report", "in.wav", "/proc/self/fd/1"},
         "--report prints to standard output, which is the same file as OUTPUT '/proc/self/fd/1'"},
        {{"--gain=", "in.wav", "out.bin"}, "--gain takes " + number + ", not ''"},
        {{"--trim=", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not ''"},
        {{"--trim=6", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not '6'"},
        {{"--trim=-101", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not '-101'"},
        {{"--trim=peak", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not 'peak'"},
        {{"--trim=peak-101", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not 'peak-101'"},
        {{"--trim=peak+6", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not 'peak+6'"},
        {{"--trim=peak--6", "in.wav", "out.bin"}, "--trim takes " + threshold + ", not 'peak--6'"},
        {{"--loudness", "in.wav", "out.bin"}, "--loudness needs " + lufs},
        {{"--loudness=-90", "in.wav", "out.bin"}, "--loudness takes " + lufs + ", not '-90'"},
        {{"--loudness", "loud", "in.wav", "out.bin"}, "--loudness takes " + lufs + ", not 'loud'"},
        {{"--loudness=-16", "--decode", "in.bin", "out.wav"}, "--loudness does not go with --decode"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.reason;
        EXPECT_EQ(r.err, "tonvelk.exe: " + c.reason + "; " + usage);
        EXPECT_EQ(r.out, "");
    }
    const RunResult help = RunConverter({"--help"});
    for (const char* part :
         {"  --trim[=DB]\n", "  --normalize\n", "  --loudness LUFS\n", "  --gain DB\n", "  --report  "}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tonvelk
