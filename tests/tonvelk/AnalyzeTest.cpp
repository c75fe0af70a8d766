// --analyze through the built tonvelk.exe: its figures against signals made
// here whose length, rate, peaks, loudness and quiet ends are known, in text
// and in JSON; and that it writes nothing and refuses what it cannot follow.

#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ebur128.h>
#include <filesystem>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// `seconds` of silence, of a 997 Hz sine at `amplitude` (full scale 1), and
// of silence again, at `rate` Hz on `channels` alike channels.
Sound SineBetweenSilences(int rate, int channels, double before, double seconds, double amplitude, double after)
{
    Sound sound{rate, channels, {}};
    const auto count = [rate](double s) { return static_cast<std::size_t>(std::lround(s * rate)); };
    const auto width = static_cast<std::size_t>(channels);
    sound.frames.resize(count(before) * width);
    for (std::size_t i = 0; i < count(seconds); ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(i) / rate);
        sound.frames.insert(sound.frames.end(), width, static_cast<float>(v));
    }
    sound.frames.resize(sound.frames.size() + count(after) * width);
    return sound;
}

// What libebur128 makes of the sine between its silences at 8000 Hz mono:
// -9.0 LUFS for the sine alone (EBU R128's 1 kHz sine at full scale is
// -3.0), a little less with the blocks that reach into the silence.
double SineLufs()
{
    const Sound sound = SineBetweenSilences(8000, 1, 0.25, 2.0, 0.5, 0.5);
    ebur128_state* state = ebur128_init(1, 8000, EBUR128_MODE_I);
    ebur128_add_frames_float(state, sound.frames.data(), sound.frames.size());
    double lufs = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

// The number a JSON line gives `key`, or NAN for null.
double JsonNumber(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key << " in " << json;
    const std::string value = json.substr(at + key.size() + 3);
    return value.starts_with("null") ? NAN : std::stod(value);
}

struct Known {
    const char* name;
    int rate;
    int channels;
    int format;
    Names options;
    // What the line must say: the JSON keys' values, each within `within`.
    std::vector<std::pair<std::string, double>> figures;
    double within = 0.1;
};

void PrintTo(const Known& value, std::ostream* out)
{
    *out << value.name;
}

class Analysis : public testing::TestWithParam<Known> { };

// A 997 Hz sine at -6.02 dBFS: its peaks -6.0, its loudness what
// libebur128 measures; 0.25 s and 0.5 s of silence around it are its quiet
// ends.
TEST_P(Analysis, MeasuresTheKnownFigures)
{
    const Known& c = GetParam();
    TempDir dir;
    const std::string in = dir / "in.wav";
    WriteSound(in, c.format, SineBetweenSilences(c.rate, c.channels, 0.25, 2.0, 0.5, 0.5));
    Names args = c.options;
    args.insert(args.end(), {"--analyze", "--format=json", in});
    const RunResult json = RunConverter(args);
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line: " << json.out;
    EXPECT_TRUE(json.out.starts_with("{\"input\":\"" + in + "\",")) << json.out;
    EXPECT_EQ(JsonNumber(json.out, "rate"), c.rate);
    EXPECT_EQ(JsonNumber(json.out, "channels"), c.channels);
    EXPECT_NEAR(JsonNumber(json.out, "seconds"), 2.75, 0.001);
    for (const auto& [key, value] : c.figures) {
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(JsonNumber(json.out, key))) << key << " in " << json.out;
        } else {
            EXPECT_NEAR(JsonNumber(json.out, key), value, c.within) << key << " in " << json.out;
        }
    }
    // The text line says the same, and nothing is written anywhere.
    args.erase(args.end() - 2);
    const RunResult text = RunConverter(args);
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with(in + ": 0:02.75, " + std::to_string(c.rate) + " Hz, " +
                                     std::to_string(c.channels) + (c.channels == 1 ? " channel; " : " channels; ")))
        << text.out;
    char peak[64];
    std::snprintf(peak, sizeof peak, "; peak %.1f dBFS", JsonNumber(json.out, "peak_dbfs"));
    EXPECT_NE(text.out.find(peak), std::string::npos) << text.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

const std::vector<std::pair<std::string, double>> kSine = {{"peak_dbfs", -6.02},
                                                           {"true_peak_dbtp", -6.0},
                                                           {"loudness_lufs", SineLufs()},
                                                           {"loudness_range_lu", 0.0},
                                                           {"silent_start_seconds", 0.25},
                                                           {"silent_end_seconds", 0.5},
                                                           {"gain_db", NAN}};

INSTANTIATE_TEST_SUITE_P(
    Signals, Analysis,
    testing::Values(
        Known{"Exact", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {}, kSine, 0.05},
        Known{"StereoFloat44100", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {}, kSine, 0.1},
        // The level a conversion would apply: to -1 dBFS, or to the loudness.
        Known{"Normalize", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"--normalize"}, {{"gain_db", 5.02}}, 0.05},
        Known{"Loudness",
              8000,
              1,
              SF_FORMAT_WAV | SF_FORMAT_PCM_16,
              {"--loudness=-16"},
              {{"gain_db", -16.0 - SineLufs()}},
              0.05},
        Known{"Gain", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"--gain=+3"}, {{"gain_db", 3.0}}, 0.01},
        // The quiet ends at a threshold above the sine: all of it.
        Known{"TrimAbove",
              8000,
              1,
              SF_FORMAT_WAV | SF_FORMAT_PCM_16,
              {"--trim=-3"},
              {{"silent_start_seconds", 2.75}, {"silent_end_seconds", 0.0}, {"trim_threshold_db", -3.0}},
              0.001},
        Known{"TrimBelowPeak",
              44100,
              1,
              SF_FORMAT_WAV | SF_FORMAT_FLOAT,
              {"--trim=peak-20"},
              {{"silent_start_seconds", 0.25}, {"silent_end_seconds", 0.5}, {"trim_threshold_db", -20.0}},
              0.002}),
    [](const testing::TestParamInfo<Known>& p) { return std::string(p.param.name); });

// Loudness range: 10 s at -10 LUFS after 10 s at -25 LUFS spans about 15 LU.
// Silence: no peak and no loudness, said as such.
TEST(AnalysisOf, LoudnessRangeAndSilence)
{
    TempDir dir;
    Sound sound = SineBetweenSilences(8000, 1, 0, 10.0, 0.5 * std::pow(10.0, -15.0 / 20.0), 0);
    const Sound loud = SineBetweenSilences(8000, 1, 0, 10.0, 0.5 * std::pow(10.0, -1.0 / 20.0), 0);
    sound.frames.insert(sound.frames.end(), loud.frames.begin(), loud.frames.end());
    WriteSound(dir / "steps.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, sound);
    const RunResult steps = RunConverter({"--analyze", "--format=json", dir / "steps.wav"});
    ASSERT_EQ(steps.exitStatus, 0) << steps.err;
    EXPECT_NEAR(JsonNumber(steps.out, "loudness_range_lu"), 14.0, 1.0) << steps.out;

    WriteFile(dir / "zeros.wav", PcmWav(std::vector<std::int16_t>(8000)));
    const RunResult text = RunConverter({"--analyze", dir / "zeros.wav"});
    EXPECT_EQ(text.out, dir / "zeros.wav" +
                            ": 0:01.00, 8000 Hz, 1 channel; peak -inf dBFS, true peak -inf dBTP; loudness silent, "
                            "range 0.0 LU; silent 0:01.00 at the start, 0:00.00 at the end (below -60 dBFS)\n");
    const RunResult json = RunConverter({"--analyze", "--format=json", dir / "zeros.wav"});
    for (const char* key : {"peak_dbfs", "true_peak_dbtp", "loudness_lufs"}) {
        EXPECT_TRUE(std::isnan(JsonNumber(json.out, key))) << key << " in " << json.out;
    }
}

// Many files, one line each in the order given; a file that fails has its
// line on standard error and counts. What it cannot follow is refused.
TEST(AnalysisOf, BatchesAndRefusals)
{
    TempDir dir;
    WriteFile(dir / "a.wav", PcmWav(SpeechLike(4000)));
    const RunResult batch = RunConverter({"--batch", "--analyze", dir / "a.wav", dir / "missing.wav", dir / "a.wav"});
    EXPECT_EQ(batch.exitStatus, 1);
    const std::string line = RunConverter({"--analyze", dir / "a.wav"}).out;
    EXPECT_EQ(batch.out, line + line);
    EXPECT_NE(batch.err.find("missing.wav: cannot be read"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("1 of 3 files were not analyzed"), std::string::npos) << batch.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.wav.bin"));

    const std::string usage = "; usage: tonvelk.exe [OPTION...] INPUT OUTPUT (see tonvelk.exe --help)\n";
    const struct {
        Names args;
        std::string reason;
    } cases[] = {
        {{"--analyze"}, "INPUT is missing after --analyze"},
        {{"--analyze", "--report", "a.wav"}, "--report does not go with --analyze"},
        {{"--decode", "--analyze", "a.bin"}, "--decode does not go with --analyze"},
        {{"--analyze", "--format=xml", "a.wav"}, "--format takes text|json, not 'xml'"},
        {{"--format=json", "a.wav", "a.bin"}, "--format goes only with --analyze"},
        {{"--analyze", "--into", "d", "a.wav"}, "--into goes only with --batch"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.reason;
        EXPECT_EQ(r.err, "tonvelk.exe: " + c.reason + usage);
        EXPECT_EQ(r.out, "");
    }
    const RunResult into = RunConverter({"--batch", "--analyze", "--into", dir / "d", dir / "a.wav"});
    EXPECT_EQ(into.exitStatus, 2);
    EXPECT_NE(into.err.find("--into does not go with --analyze"), std::string::npos) << into.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "d"));
}

}  // namespace
}  // namespace tonvelk
