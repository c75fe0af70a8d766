// --decode takes any bytes as 4-bit ADPCM, so it refuses only what carries
// a sound file's signature (and --force decodes that too), and an encoding
// warns when OUTPUT is named like a WAV file.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// Builds a quarter second of interleaved samples. The division comes before the multiplication, so
// the count is a whole number of frames: 22050 / 4 is 5512, times 2 channels is 11024. The other
// order would give 11025 and leave half a frame at the end.
Sound ShortTone(int rate, int channels)
{
    Sound sound{rate, channels, {}};
    for (int i = 0; i < rate / 4 * channels; ++i) {
        // The phase moves on with every sample, not every frame, so in stereo the right channel
        // runs one step ahead of the left.
        sound.frames.push_back(static_cast<float>(0.3 * std::sin(0.03 * i)));
    }
    return sound;
}

// A file made by libsndfile in `format`, as bytes.
Bytes SoundFileBytes(int format)
{
    TempDir dir;
    // The name has no extension, so `format` alone settles what kind of file is made.
    WriteSound(dir / "made", format, ShortTone(22050, 2));
    return ReadFile(dir / "made");
}

// The length comes from the string and not from a closing zero, so zero bytes inside `text` are
// kept.
Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// 4-bit ADPCM data as this converter writes it, of `samples`.
Bytes EncodedBytes(const std::vector<std::int16_t>& samples)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(samples));
    // EXPECT_EQ rather than ASSERT_EQ, which returns without a value and so cannot stand in a
    // function that returns bytes.
    EXPECT_EQ(RunConverter({dir / "in.wav", dir / "out.bin"}).exitStatus, 0);
    return ReadFile(dir / "out.bin");
}

// A rising ramp, whose codes (" #32#32#32...") read as text.
std::vector<std::int16_t> Ramp()
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 320; ++i) {
        // The last sample is 100 * 319 = 31900, still under the 16-bit limit of 32767. A longer or
        // steeper ramp would wrap round and stop rising.
        samples.push_back(static_cast<std::int16_t>(100 * i));
    }
    return samples;
}

// One input and what --decode should make of it. `file` is a function so that the bytes are made
// when the test runs, within its checks. `name` becomes part of the test's name, so it must be
// unique and hold only letters and digits.
struct DecodeCase {
    const char* name;
    std::function<Bytes()> file;
    std::string refusal;  // empty: decoded
};

// GoogleTest finds this by its name and signature and shows the case's name in its output, in
// place of a dump of the struct's bytes.
void PrintTo(const DecodeCase& value, std::ostream* out)
{
    *out << value.name;
}

const std::string kSoundHint =
    ", not 4-bit ADPCM data; to convert it, leave out --decode; to decode its bytes all the same, add --force";

class Decode : public testing::TestWithParam<DecodeCase> { };

TEST_P(Decode, RefusesWhatIsPlainlyNotItsDataAndDecodesTheRest)
{
    const DecodeCase& c = GetParam();
    TempDir dir;
    // Made once and kept, because the size of the result is worked out below from these same
    // bytes.
    const Bytes file = c.file();
    WriteFile(dir / "in.bin", file);
    const RunResult r = RunConverter({"--decode", dir / "in.bin", dir / "out.wav"});
    // The 4000 bytes of Silence must give 44 + 16000 = 16044 bytes, and Empty must succeed too,
    // with a file of 44 bytes that is all header.
    if (c.refusal.empty()) {
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // A 44-byte header and two 16-bit samples for every byte.
        EXPECT_EQ(ReadFile(dir / "out.wav").size(), 44 + 4 * file.size());
    } else {
        EXPECT_EQ(r.exitStatus, 3);
        EXPECT_EQ(r.err, Line(dir / "in.bin", c.refusal));
        // A refusal must leave no output behind, not even an empty one.
        EXPECT_EQ(dir.Entries(), Names{"in.bin"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Decode,
    testing::Values(
        DecodeCase{"Wav", [] { return PcmWav(SpeechLike(800)); }, "is a WAV file" + kSoundHint},
        DecodeCase{"Rf64",
                   [] {
                       Bytes b = PcmWav(SpeechLike(800));
                       // Just the first four bytes change; the rest stays as PcmWav made it.
                       b[0] = 'R', b[1] = 'F', b[2] = '6', b[3] = '4';
                       return b;
                   },
                   "is a WAV file" + kSoundHint},
        DecodeCase{"Aiff", [] { return SoundFileBytes(SF_FORMAT_AIFF | SF_FORMAT_PCM_16); },
                   "is an AIFF file" + kSoundHint},
        DecodeCase{"Flac", [] { return SoundFileBytes(SF_FORMAT_FLAC | SF_FORMAT_PCM_16); },
                   "is a FLAC file" + kSoundHint},
        DecodeCase{"Ogg", [] { return SoundFileBytes(SF_FORMAT_OGG | SF_FORMAT_VORBIS); },
                   "is an Ogg file" + kSoundHint},
        DecodeCase{"Mp3", [] { return SoundFileBytes(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III); },
                   "is an MP3 file" + kSoundHint},
        DecodeCase{"Mp3WithTag",
                   [] {
                       // The length of 10 must be given: without it the string would end at the
                       // first zero, after four bytes. The last four bytes of an ID3v2 header hold
                       // the tag's size, here zero, so the MP3 data follows at once.
                       Bytes b = TextBytes(std::string("ID3\x04\0\0\0\0\0\0", 10));
                       const Bytes mp3 = SoundFileBytes(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
                       b.insert(b.end(), mp3.begin(), mp3.end());
                       return b;
                   },
                   "is an MP3 file" + kSoundHint},
        // What it wrote itself, bytes that merely read as text (codes may),
        // and what merely starts like something else.
        DecodeCase{"Encoded", [] { return EncodedBytes(SpeechLike(4000)); }, ""},
        DecodeCase{"EncodedRamp", [] { return EncodedBytes(Ramp()); }, ""},
        DecodeCase{"Text", [] { return TextBytes("# Sounds\n\nGrüße: coin.wav, door.wav\r\n\tand a step.\n"); }, ""},
        DecodeCase{"LongText",
                   [] {
                       std::string manual;
                       // Stops at the first whole line that reaches 10000 bytes, so no letter of
                       // more than one byte is cut in two.
                       while (manual.size() < 10000)
                           manual += "Ünïcode line of a manual\n";
                       return TextBytes(manual);
                   },
                   ""},
        DecodeCase{"Silence", [] { return Bytes(4000, 0); }, ""},
        DecodeCase{"TooShortToTellFromText", [] { return TextBytes("just a few"); }, ""},
        DecodeCase{"OneFrameHeaderByChance",
                   [] {
                       Bytes b = {0xFF, 0xFB, 0x90, 0x64};
                       // The filler is the same byte throughout, so no second frame header follows
                       // the first; one alone must not make the data an MP3 file.
                       b.resize(600, 0x11);
                       return b;
                   },
                   ""},
        DecodeCase{"Empty", [] { return Bytes{}; }, ""}),
    [](const testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

// --force decodes the bytes of a file with a sound file's header all the
// same, as the refusal says.
TEST(DecodeForced, DecodesASoundFilesBytes)
{
    TempDir dir;
    const Bytes wav = PcmWav(SpeechLike(800));
    WriteFile(dir / "in.wav", wav);
    const RunResult r = RunConverter({"--decode", "--force", dir / "in.wav", dir / "out.wav"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The header's bytes are decoded like the rest, so the whole file's size counts here, not just
    // its samples.
    EXPECT_EQ(ReadFile(dir / "out.wav").size(), 44 + 4 * wav.size());
}

// An encoding into a name that says WAV: written, with a warning; a failure
// with --fail-on-warning; refused with --strict. Other names say nothing.
TEST(OutputNamedWav, IsWarnedAboutOrWithStrictRefused)
{
    // `warned` stands for the warning's text alone. The --strict row has it false although it
    // prints a message, since that one is worded as a refusal and is picked by status 2.
    const struct {
        Names options;
        const char* output;
        int status;
        bool warned;
    } cases[] = {
        {{}, "out.wav", 0, true},
        {{"--fast"}, "OUT.Wav", 0, true},
        {{}, "out.wave", 0, true},
        {{"--fail-on-warning"}, "out.wav", 6, true},
        {{"--strict"}, "out.wav", 2, false},
        {{}, "out.bin", 0, false},
        {{}, "out.wav.bin", 0, false},
        {{}, "wav", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // A new folder for each row, so that the count of entries below sees this row's files
        // only.
        TempDir dir;
        WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
        Names args = c.options;
        args.insert(args.end(), {dir / "in.wav", dir / c.output});
        const RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, c.status);
        // The start that both messages share. The / binds tighter than the +, so the path is
        // joined first.
        const std::string named = "OUTPUT " + dir / c.output + " is named as a WAV file, but ";
        // Stays empty for the rows with other names, so the comparison below also proves that they
        // print nothing.
        std::string err;
        if (c.warned) {
            err = Line(dir / "in.wav", "warning: " + named +
                                           "gets headerless 4-bit ADPCM data; name it .bin (--decode makes WAV files)" +
                                           (c.status == 6 ? "; a failure with --fail-on-warning" : ""));
        } else if (c.status == 2) {
            err = Line(dir / "in.wav", named + "would get headerless 4-bit ADPCM data, which --strict refuses; name "
                                               "it .bin (--decode makes WAV files)");
        }
        EXPECT_EQ(r.err, err);
        // Success leaves the input and the output. With status 6 or 2 the input alone is left, so
        // --fail-on-warning must not keep its output either.
        EXPECT_EQ(dir.Entries().size(), c.status == 0 ? 2u : 1u);
        // The bytes are compared for the --fast row alone, which shows that the warning leaves the
        // data itself unchanged.
        if (c.status == 0 && c.options == Names{"--fast"}) {
            EXPECT_EQ(ReadFile(dir / c.output), kKnownBytes);
        }
    }
}

}  // namespace
}  // namespace tonvelk
