// Every kind of sound file a person has, made at test time from one short
// sound: each converts, with the expected length, and decodes to what an
// independent tool (sox) makes of the same sound at 8 kHz, without a shift.
// Damaged and cut-off files are in BadInputsTest.

#include "codec/Adpcm.h"
#include "input/LibraryMessages.h"
#include "input/SoundFileReader.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/RunProgram.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <fcntl.h>
#include <memory>
#include <sndfile.h>
#include <thread>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;

// A quarter of a second: three tones below 3.4 kHz, mixed differently in
// each channel, so a mix that drops or favours a channel shows. Faded in and
// out, so the ends compare cleanly.
Sound ShortSound(int rate, int channels)
{
    const auto count = static_cast<std::size_t>(rate / 4);
    Sound sound{rate, channels, std::vector<float>(count * static_cast<std::size_t>(channels))};
    const double tones[] = {330.0, 1100.0, 2700.0};
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(count));
        for (int c = 0; c < channels; ++c) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double gain = (k == c % 3) ? 0.4 : 0.12;
                v += gain * std::sin(2.0 * std::numbers::pi * tones[k] * t + c);
            }
            sound.frames[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(fade * v);
        }
    }
    return sound;
}

// The channels averaged, as the converter promises to mix.
Sound MonoOf(const Sound& sound)
{
    Sound mono{sound.rate, 1, std::vector<float>(sound.FrameCount())};
    for (std::size_t i = 0; i < mono.frames.size(); ++i) {
        double sum = 0.0;
        for (int c = 0; c < sound.channels; ++c) {
            sum += sound.frames[i * static_cast<std::size_t>(sound.channels) + static_cast<std::size_t>(c)];
        }
        mono.frames[i] = static_cast<float>(sum / sound.channels);
    }
    return mono;
}

// The sound as sox makes it at 8000 Hz: its own high-quality resampler, with
// float output so no dither is added.
std::vector<float> ReferenceAt8k(const TempDir& dir, const Sound& sound)
{
    WriteSound(dir / "reference-in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, MonoOf(sound));
    const RunResult r = Run(TONVELK_SOX, {"-D", dir / "reference-in.wav", "-e", "floating-point", "-b", "32",
                                          dir / "reference.wav", "rate", "-h", "8000"});
    if (r.exitStatus != 0) {
        throw std::runtime_error("sox failed: " + r.err);
    }
    return ReadSound(dir / "reference.wav").frames;
}

Bytes Encoded(const std::vector<float>& sound)
{
    std::vector<std::int16_t> samples(sound.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(sound[i] * 32768.0f, -32768.0f, 32767.0f)));
    }
    AdpcmEncoder encoder;
    return fixtures::EncodeAll(encoder, samples);
}

std::vector<std::int16_t> Decoded(const Bytes& encoded)
{
    return fixtures::DecodeAdpcm(encoded);
}

// Signal to noise, in dB, of `decoded` against `reference` over their common
// length.
double SnrDb(const std::vector<std::int16_t>& decoded, const std::vector<float>& reference)
{
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < std::min(decoded.size(), reference.size()); ++i) {
        const double want = reference[i] * 32768.0;
        signal += want * want;
        noise += (decoded[i] - want) * (decoded[i] - want);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

struct Source {
    const char* name;
    int format;
    int rate;
    int channels;
    double marginDb;  // how much worse than the encoder alone: more for lossy codecs
};

void PrintTo(const Source& value, std::ostream* out)
{
    *out << value.name;
}

class ConverterReads : public testing::TestWithParam<Source> { };

TEST_P(ConverterReads, ToTheRightLengthAndSoundWithoutShift)
{
    const Source& c = GetParam();
    TempDir dir;
    const Sound sound = ShortSound(c.rate, c.channels);
    WriteSound(dir / "in", c.format, sound);

    // Flat noise: the floor below is the plain squared error's.
    const RunResult r = RunConverter({"--noise=flat", dir / "in", dir / "out.bin"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::vector<std::int16_t> decoded = Decoded(ReadFile(dir / "out.bin"));
    const double expected = std::round(static_cast<double>(sound.FrameCount()) * 8000.0 / c.rate);
    // Two samples a byte: the decoded length is even, so it may be one over.
    EXPECT_NEAR(static_cast<double>(decoded.size()), expected, 1.0);

    const std::vector<float> reference = ReferenceAt8k(dir, sound);
    const double snr = SnrDb(decoded, reference);
    // The encoder's own noise sets the floor: the decoded output may be only
    // a little further from the reference than the reference itself comes
    // through the encoder.
    EXPECT_GE(snr, SnrDb(Decoded(Encoded(reference)), reference) - c.marginDb);
    // Shifted by one sample either way, the match must be far worse: the
    // floor is not met by a late or early copy.
    std::vector<std::int16_t> early(decoded.begin() + 1, decoded.end());
    std::vector<std::int16_t> late(decoded.size() + 1);
    std::copy(decoded.begin(), decoded.end(), late.begin() + 1);
    EXPECT_GT(snr, SnrDb(early, reference) + 6.0);
    EXPECT_GT(snr, SnrDb(late, reference) + 6.0);
}

constexpr int kWav = SF_FORMAT_WAV;

INSTANTIATE_TEST_SUITE_P(
    Formats, ConverterReads,
    testing::Values(Source{"wav_8bit_mono_11025", kWav | SF_FORMAT_PCM_U8, 11025, 1, 1},
                    Source{"wav_16bit_stereo_44100", kWav | SF_FORMAT_PCM_16, 44100, 2, 1},
                    Source{"wav_16bit_stereo_8000", kWav | SF_FORMAT_PCM_16, 8000, 2, 1},
                    Source{"wav_24bit_mono_8000", kWav | SF_FORMAT_PCM_24, 8000, 1, 1},
                    Source{"wav_24bit_stereo_48000", kWav | SF_FORMAT_PCM_24, 48000, 2, 1},
                    Source{"wav_32bit_3ch_96000", kWav | SF_FORMAT_PCM_32, 96000, 3, 1},
                    Source{"wav_float_stereo_22050", kWav | SF_FORMAT_FLOAT, 22050, 2, 1},
                    Source{"wav_extensible_3ch_32000", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32000, 3, 1},
                    Source{"aiff_16bit_mono_16000", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 1, 1},
                    Source{"flac_16bit_stereo_44100", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1},
                    Source{"ogg_vorbis_stereo_44100", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 2},
                    Source{"ogg_opus_mono_48000", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 2},
                    Source{"mp3_stereo_44100", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 2},
                    Source{"mp3_mono_22050", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1, 2}),
    [](const testing::TestParamInfo<Source>& p) { return std::string(p.param.name); });

// 16-bit mono 8 kHz in another lossless container goes through libsndfile and
// the 16-bit stage with nothing else to do, and must come out exactly as the
// same samples in a plain WAV do.
TEST(ConverterReads, LosslessSixteenBitMono8kAsExactlyAsAPlainWav)
{
    TempDir dir;
    const Sound sound = ShortSound(8000, 1);
    std::vector<std::int16_t> samples(sound.frames.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(sound.frames[i] * 32767.0f));
    }
    WriteFile(dir / "plain.wav", PcmWav(samples));
    ASSERT_EQ(RunConverter({dir / "plain.wav", dir / "plain.bin"}).exitStatus, 0);
    const Bytes expected = ReadFile(dir / "plain.bin");
    for (const int format : {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                             SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, SF_FORMAT_W64 | SF_FORMAT_PCM_16}) {
        WriteSound16(dir / "in", format, 8000, 1, samples);
        const RunResult r = RunConverter({dir / "in", dir / "out.bin"});
        ASSERT_EQ(r.exitStatus, 0) << std::hex << format << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / "out.bin"), expected) << std::hex << format;
    }
}

// Float files may hold anything: louder than full scale clips, an infinity
// is full scale, NaN is silence, and 0.5 is exactly half scale.
TEST(ConverterReads, FloatSamplesClippedAndNaNSilenced)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    WriteSound(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               Sound{8000, 1, {0.0f, nan, inf, -inf, 2.0f, -2.0f, 1e30f, -1e30f, 0.5f, -0.5f, 0.0f}});
    WriteFile(dir / "expected.wav", PcmWav({0, 0, 32767, -32768, 32767, -32768, 32767, -32768, 16384, -16384, 0}));
    ASSERT_EQ(RunConverter({dir / "expected.wav", dir / "expected.bin"}).exitStatus, 0);
    const RunResult r = RunConverter({dir / "in.wav", dir / "out.bin"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "out.bin"), ReadFile(dir / "expected.bin"));
}

// Out of memory is told by libsndfile's error code, whose number its header
// does not give: the library must still call that code a failed allocation.
TEST(SoundFileLibrary, NumbersAFailedAllocationAsTheReaderExpects)
{
    EXPECT_NE(std::string(sf_error_number(kLibraryOutOfMemory)).find("malloc"), std::string::npos)
        << sf_error_number(kLibraryOutOfMemory);
}

// The MP3 decoder under libsndfile prints notes of its own about a cut-off
// file; the window shows the converter's last line of standard error, so
// they must not reach it: only the converter's own warning does.
TEST(ConverterReads, KeepsTheLibrariesNotesOffStandardError)
{
    TempDir dir;
    WriteSound(dir / "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ShortSound(44100, 2));
    Bytes file = ReadFile(dir / "in.mp3");
    file.resize(file.size() * 6 / 10);
    WriteFile(dir / "in.mp3", file);
    const RunResult r = RunConverter({dir / "in.mp3", dir / "out.bin"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err.rfind("tonvelk.exe: " + dir / "in.mp3" + ": warning: the file claims ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Standard error is one for all threads: while one conversion has the
// libraries' messages silenced, another's (and the program's own) must still
// get out, and standard error comes back only when the last silencer ends.
TEST(LibraryMessages, SilenceOnlyTheLibrariesWhileAnySilencerLives)
{
    TempDir dir;
    const int original = ::dup(STDERR_FILENO);
    const int captured = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(::dup2(captured, STDERR_FILENO), 0);
    SilenceLibraryMessages();
    {
        auto first = std::make_unique<LibraryMessagesSilenced>();
        std::thread other([] {
            LibraryMessagesSilenced second;
            ::write(STDERR_FILENO, "library\n", 8);
            ProgramMessages() << "program" << std::endl;
        });
        other.join();
        ::write(STDERR_FILENO, "library again\n", 14);  // the first silencer still lives
        first.reset();
    }
    ::write(STDERR_FILENO, "after\n", 6);
    ::dup2(original, STDERR_FILENO);
    ::close(original);
    ::close(captured);
    const Bytes text = ReadFile(dir / "err");
    EXPECT_EQ(std::string(text.begin(), text.end()), "program\nafter\n");
}

}  // namespace
}  // namespace tonvelk
