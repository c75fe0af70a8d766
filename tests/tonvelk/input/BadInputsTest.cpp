// Inputs that are cut off, hold only a header, state an absurd rate or
// contradict themselves, in every container: the converter either converts
// what is there and says so in one warning line (status 0), or refuses in one
// line and writes nothing. Never a silent short or empty output.

#include "common/ConversionError.h"
#include "input/InputFile.h"
#include "support/RunProgram.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sndfile.h>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// Two tones, different in each channel.
Sound Tones(int rate, int channels, int seconds)
{
    Sound sound{rate, channels, std::vector<float>(static_cast<std::size_t>(rate * channels * seconds))};
    for (std::size_t i = 0; i < sound.frames.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        const auto c = static_cast<double>(i % static_cast<std::size_t>(channels));
        sound.frames[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (440 + 200 * c) * t) +
                                             0.2 * std::sin(2 * std::numbers::pi * 1300 * t));
    }
    return sound;
}

// A file libsndfile writes in `format`: a second (or more) at 44.1 kHz
// stereo, or 48 kHz for Opus, which takes no other rate.
Bytes Made(const TempDir& dir, int format, int seconds = 1)
{
    const int rate = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : 44100;
    WriteSound(dir / "made", format, Tones(rate, 2, seconds));
    return ReadFile(dir / "made");
}

Bytes Cut(Bytes file, double kept)
{
    file.resize(static_cast<std::size_t>(static_cast<double>(file.size()) * kept));
    return file;
}

std::size_t Find(const Bytes& file, const std::string& text)
{
    const auto at = std::search(file.begin(), file.end(), text.begin(), text.end());
    if (at == file.end()) {
        throw std::runtime_error("no '" + text + "' in the file");
    }
    return static_cast<std::size_t>(at - file.begin());
}

// A FLAC file up to its first audio frame: "fLaC", then metadata blocks of a
// 4-byte header (last-block flag, type, 24-bit length) and their bodies.
Bytes FlacHeaderOnly(Bytes file)
{
    std::size_t at = 4;
    bool last = false;
    while (!last) {
        last = (file[at] & 0x80) != 0;
        at += 4 + ((std::size_t{file[at + 1]} << 16) | (std::size_t{file[at + 2]} << 8) | file[at + 3]);
    }
    file.resize(at);
    return file;
}

// An Ogg file up to the first page that carries a sample position: its
// header pages only. 27 = a page header up to the segment count at 26.
Bytes OggHeadersOnly(Bytes file)
{
    std::size_t at = 0;
    for (;;) {
        std::uint64_t granule = 0;
        std::memcpy(&granule, file.data() + at + 6, 8);
        if (granule != 0 && granule != ~std::uint64_t{0}) {
            break;
        }
        const std::size_t segments = file[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += file[at + 27 + i];
        }
        at += 27 + segments + body;
    }
    file.resize(at);
    return file;
}

// An AIFF file whose COMM chunk states its rate as the 80-bit float with
// this sign-and-exponent and top byte of the mantissa (the rest 0).
Bytes AiffAtRate(const TempDir& dir, std::uint16_t exponent, std::uint8_t mantissaTop)
{
    Bytes file = Made(dir, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // 16 = "COMM", its size, channels (2), frames (4), bits (2).
    const std::size_t rate = Find(file, "COMM") + 16;
    std::fill(file.begin() + static_cast<long>(rate), file.begin() + static_cast<long>(rate) + 10, 0);
    file[rate] = static_cast<std::uint8_t>(exponent >> 8);
    file[rate + 1] = static_cast<std::uint8_t>(exponent);
    file[rate + 2] = mantissaTop;
    return file;
}

// An AU file that says `rate` (big-endian, at 16).
Bytes AuAtRate(const TempDir& dir, std::uint32_t rate)
{
    Bytes file = Made(dir, SF_FORMAT_AU | SF_FORMAT_PCM_16);
    for (int i = 0; i < 4; ++i) {
        file[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rate >> (24 - 8 * i));
    }
    return file;
}

// An Ogg Vorbis file whose comment header holds `bytes` of text, as sox
// writes it.
Bytes OggWithComment(const TempDir& dir, std::size_t bytes)
{
    const std::string text = "COMMENT=" + std::string(bytes, 'x') + "\n";
    WriteFile(dir / "comment.txt", Bytes(text.begin(), text.end()));
    const RunResult r = Run(TONVELK_SOX, {"-n", "--comment-file", dir / "comment.txt", dir / "tagged.ogg", "synth",
                                          "0.5", "sine", "440"});
    if (r.exitStatus != 0) {
        throw std::runtime_error("sox failed: " + r.err);
    }
    return ReadFile(dir / "tagged.ogg");
}

constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

struct BadInput {
    const char* name;
    Bytes (*make)(const TempDir&);
    int status;
    std::string line;  // the one line after "tonvelk.exe: INPUT: ", as a regular expression
    bool strictToo = false;  // a WAV file refused the same way with --strict
};

void PrintTo(const BadInput& value, std::ostream* out)
{
    *out << value.name;
}

const std::string kClaimsWhole = "warning: the file claims 44100 samples but holds only (\\d+); "
                                 "converting the \\1 samples present";
const std::string kEndsPartWay = "warning: the file ends part-way through its audio, as if cut off; "
                                 "converting the \\d+ samples present";
const std::string kNoAudio = "is damaged: it ends before any of its audio";

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ConvertWhatIsThereWithAWarningOrAreRefusedInOneLine)
{
    const BadInput& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in", c.make(dir));
    for (const bool strict : {false, true}) {
        if (strict && !c.strictToo) {
            continue;
        }
        Names args = {dir / "in", dir / "out.bin"};
        if (strict) {
            args.insert(args.begin(), "--strict");
        }
        ::unlink((dir / "out.bin").c_str());
        const RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_TRUE(std::regex_match(r.err, std::regex("tonvelk.exe: " + dir / "in" + ": " + c.line + "\n")))
            << r.err;
        if (c.status == 0) {
            EXPECT_GT(ReadFile(dir / "out.bin").size(), 0u) << "what is there is converted";
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "out.bin")) << "a refusal writes nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    testing::Values(
        // Cut off: what decodes is converted, and the warning says how much of
        // what the header states is there.
        BadInput{"aiff_cut_at_half", [](const TempDir& d) { return Cut(Made(d, kAiff), 0.5); }, 0, kClaimsWhole},
        BadInput{"au_cut_at_half", [](const TempDir& d) { return Cut(Made(d, SF_FORMAT_AU | SF_FORMAT_PCM_16), 0.5); },
                 0, kClaimsWhole},
        BadInput{"w64_cut_at_half",
                 [](const TempDir& d) { return Cut(Made(d, SF_FORMAT_W64 | SF_FORMAT_PCM_24), 0.5); }, 0, kClaimsWhole},
        BadInput{"rf64_cut_at_half",
                 [](const TempDir& d) { return Cut(Made(d, SF_FORMAT_RF64 | SF_FORMAT_FLOAT), 0.5); }, 0, kClaimsWhole},
        BadInput{"flac_cut_at_half", [](const TempDir& d) { return Cut(Made(d, kFlac), 0.5); }, 0, kClaimsWhole},
        BadInput{"flac_cut_near_its_start", [](const TempDir& d) { return Cut(Made(d, kFlac), 0.1); }, 0, kClaimsWhole},
        BadInput{"mp3_cut_at_half", [](const TempDir& d) { return Cut(Made(d, kMp3), 0.5); }, 0, kClaimsWhole},
        BadInput{"ogg_vorbis_cut_at_90_percent", [](const TempDir& d) { return Cut(Made(d, kVorbis, 3), 0.9); }, 0,
                 kEndsPartWay},
        BadInput{"ogg_opus_cut_at_90_percent", [](const TempDir& d) { return Cut(Made(d, kOpus), 0.9); }, 0,
                 kEndsPartWay},
        // Only a header that claims audio: nothing to convert, so refused.
        BadInput{"wav_header_only", [](const TempDir&) { return Wav({{"fmt ", FormatBody()}, {"data", {}, 1000}}); },
                 3, kNoAudio, true},
        BadInput{"stereo_wav_header_only",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})},
                                 {"data", {}, 1000}});
                 },
                 3, kNoAudio},
        BadInput{"aiff_header_only",
                 [](const TempDir& d) {
                     Bytes file = Made(d, kAiff);
                     file.resize(Find(file, "SSND") + 16);  // id, size, offset, block size
                     return file;
                 },
                 3, kNoAudio},
        BadInput{"flac_header_only", [](const TempDir& d) { return FlacHeaderOnly(Made(d, kFlac)); }, 3, kNoAudio},
        BadInput{"ogg_vorbis_headers_and_part_of_a_page",
                 [](const TempDir& d) {
                     const Bytes whole = Made(d, kVorbis);
                     Bytes file = OggHeadersOnly(whole);
                     file.insert(file.end(), whole.begin() + static_cast<long>(file.size()),
                                 whole.begin() + static_cast<long>(file.size()) + 100);
                     return file;
                 },
                 3, kNoAudio},
        // A second of Vorbis fills hardly more than one page, so cut at 90 %
        // not one whole page of audio is left.
        BadInput{"short_ogg_vorbis_cut_at_90_percent", [](const TempDir& d) { return Cut(Made(d, kVorbis), 0.9); }, 3,
                 kNoAudio},
        // Damage in the middle is refused: nothing is written unless all of
        // it converts.
        BadInput{"flac_damaged_in_the_middle",
                 [](const TempDir& d) {
                     Bytes file = Made(d, kFlac);
                     std::fill(file.begin() + static_cast<long>(file.size() / 3),
                               file.begin() + static_cast<long>(file.size() / 3) + 4000, 0x55);
                     return file;
                 },
                 3, "is damaged: part of its audio cannot be decoded"},
        BadInput{"flac_cut_inside_its_header", [](const TempDir& d) { return Cut(Made(d, kFlac), 0.0012); }, 3,
                 "is damaged: its header cannot be read"},
        BadInput{"ogg_cut_inside_its_headers", [](const TempDir& d) { return Cut(OggHeadersOnly(Made(d, kVorbis)), 0.5); },
                 3, "is damaged: its header cannot be read"},
        // Absurd rates, refused before any conversion, in every reader.
        BadInput{"wav_at_1_hz", [](const TempDir&) { return Wav({{"fmt ", FormatBody({.rate = 1})}, {"data", Bytes(20)}}); },
                 3, "has an implausible sample rate of 1 Hz", true},
        BadInput{"wav_at_0_hz", [](const TempDir&) { return Wav({{"fmt ", FormatBody({.rate = 0})}, {"data", Bytes(20)}}); },
                 3, "has an implausible sample rate of 0 Hz", true},
        BadInput{"wav_stereo_at_2_mhz",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.channels = 2, .rate = 2000000, .blockAlign = 4})},
                                 {"data", Bytes(40)}});
                 },
                 3, "has an implausible sample rate of 2000000 Hz"},
        BadInput{"au_at_999_hz", [](const TempDir& d) { return AuAtRate(d, 999); }, 3,
                 "has an implausible sample rate of 999 Hz"},
        BadInput{"aiff_at_0_hz", [](const TempDir& d) { return AiffAtRate(d, 0, 0); }, 3,
                 "has an implausible sample rate of 0 Hz"},
        BadInput{"aiff_at_half_a_hz", [](const TempDir& d) { return AiffAtRate(d, 0x3FFE, 0x80); }, 3,
                 "has an implausible sample rate of 0.5 Hz"},
        BadInput{"aiff_at_nan_hz", [](const TempDir& d) { return AiffAtRate(d, 0x7FFF, 0xC0); }, 3,
                 "has an implausible sample rate of NaN Hz"},
        BadInput{"aiff_at_infinite_hz", [](const TempDir& d) { return AiffAtRate(d, 0x7FFF, 0x80); }, 3,
                 "has an implausible sample rate of infinity Hz"},
        // Format chunks that contradict themselves, named for what is wrong.
        BadInput{"wav_no_channels",
                 [](const TempDir&) { return Wav({{"fmt ", FormatBody({.channels = 0})}, {"data", Bytes(20)}}); }, 3,
                 "is damaged: its format chunk declares no channels", true},
        BadInput{"float_wav_no_channels",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.tag = 3, .channels = 0, .bits = 32, .blockAlign = 4})},
                                 {"data", Bytes(20)}});
                 },
                 3, "is damaged: its format chunk declares no channels", true},
        BadInput{"float_wav_65535_channels",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.tag = 3, .channels = 65535, .bits = 32, .blockAlign = 4})},
                                 {"data", Bytes(20)}});
                 },
                 3, "has a block align of 4 bytes; needs 262140", true},
        BadInput{"wav_16_bit_mono_block_align_1",
                 [](const TempDir&) { return Wav({{"fmt ", FormatBody({.blockAlign = 1})}, {"data", Bytes(20)}}); }, 3,
                 "has a block align of 1 bytes; needs 2", true},
        BadInput{"wav_24_bit_stereo_block_align_7",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .bits = 24, .blockAlign = 7})},
                                 {"data", Bytes(42)}});
                 },
                 3, "has a block align of 7 bytes; needs 6", true},
        // Tags larger than the converter keeps in memory.
        BadInput{"ogg_with_13_mib_of_tags", [](const TempDir& d) { return OggWithComment(d, 13u << 20); }, 3,
                 "has more than 12 MiB of tags before its audio, more than it reads"}),
    [](const testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

// A tag in front of an MP3 (a picture, say) is stepped over unread: the
// output is the same as without it.
TEST(BadInputs, AnMp3WithALargeTagConvertsAsWithout)
{
    TempDir dir;
    const Bytes mp3 = Made(dir, kMp3);
    // ID3v2.3: "ID3", version 3.0, no flags, the size in four 7-bit bytes.
    const std::size_t tagSize = 3u << 20;
    Bytes tagged = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0}) {
        tagged.push_back(static_cast<std::uint8_t>((tagSize >> shift) & 0x7F));
    }
    tagged.resize(tagged.size() + tagSize, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    WriteFile(dir / "plain.mp3", mp3);
    WriteFile(dir / "tagged.mp3", tagged);

    ASSERT_EQ(RunConverter({dir / "plain.mp3", dir / "plain.bin"}).exitStatus, 0);
    const RunResult r = RunConverter({dir / "tagged.mp3", dir / "tagged.bin"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "tagged.bin"), ReadFile(dir / "plain.bin"));
}

// A file that becomes shorter while it is read must not simply end early.
TEST(BadInputs, AFileThatShrinksWhileItIsReadIsReported)
{
    TempDir dir;
    WriteFile(dir / "in", Bytes(10000, 1));
    InputFile file(dir / "in");
    ASSERT_EQ(::truncate((dir / "in").c_str(), 4000), 0);
    std::vector<std::uint8_t> into(8000);
    try {
        file.Read(into);
        ADD_FAILURE() << "read past the new end without a word";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Status(), ExitStatus::InputUnreadable);
        EXPECT_STREQ(e.what(), "became shorter while it was being read");
    }
}

}  // namespace
}  // namespace tonvelk
