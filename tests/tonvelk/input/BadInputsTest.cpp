// Inputs that are cut off, hold only a header, state an absurd rate or
// contradict themselves, in every container: the converter either converts
// what is there and says so in one warning line (status 0), or refuses in one
// line and writes nothing. Never a silent short or empty output.

#include "common/ConversionError.h"
#include "input/CommentHeaders.h"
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
    const RunResult r = Run(
        TONVELK_SOX, {"-n", "--comment-file", dir / "comment.txt", dir / "tagged.ogg", "synth", "0.5", "sine", "440"});
    if (r.exitStatus != 0) {
        throw std::runtime_error("sox failed: " + r.err);
    }
    return ReadFile(dir / "tagged.ogg");
}

// A comment header of `count` empty comments after an empty vendor string:
// as libvorbis, libopus and libFLAC read it (all little-endian).
Bytes EmptyComments(std::uint32_t count)
{
    Bytes body;
    PutU32(body, 0);
    PutU32(body, count);
    body.resize(body.size() + 4 * std::size_t{count}, 0);
    return body;
}

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected.
std::uint32_t OggChecksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// One Ogg page: header, lacing, body, sequence number and checksum set.
void PutOggPage(Bytes& out, const Bytes& head, std::uint8_t flags, std::uint64_t granule, std::uint32_t sequence,
                const Bytes& lacing, const std::uint8_t* body, std::size_t bodySize)
{
    const std::size_t at = out.size();
    out.insert(out.end(), head.begin(), head.begin() + 27);
    out[at + 5] = flags;
    for (int i = 0; i < 8; ++i) {
        out[at + 6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(granule >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        out[at + 18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sequence >> (8 * i));
        out[at + 22 + static_cast<std::size_t>(i)] = 0;
    }
    out[at + 26] = static_cast<std::uint8_t>(lacing.size());
    out.insert(out.end(), lacing.begin(), lacing.end());
    out.insert(out.end(), body, body + bodySize);
    const std::uint32_t crc = OggChecksum(out.data() + at, out.size() - at);
    for (int i = 0; i < 4; ++i) {
        out[at + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
}

// A file libsndfile writes as Ogg `format`, whose comment packet (the
// second) is replaced by `comments`: the identification page is kept, the
// comment and setup packets paged anew, and the audio pages renumbered.
Bytes OggWithCommentPacket(const TempDir& dir, int format, const Bytes& comments)
{
    const Bytes file = Made(dir, format);
    // The pages, and the packets of the header pages.
    std::vector<Bytes> packets(1);
    std::vector<std::size_t> pageStarts;
    std::size_t audioAt = 0;
    for (std::size_t at = 0; at < file.size();) {
        pageStarts.push_back(at);
        std::uint64_t granule = 0;
        std::memcpy(&granule, file.data() + at + 6, 8);
        const std::size_t segments = file[at + 26];
        std::size_t body = at + 27 + segments;
        if (audioAt == 0 && granule != 0 && granule != ~std::uint64_t{0}) {
            audioAt = pageStarts.size() - 1;
        }
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t length = file[at + 27 + i];
            if (audioAt == 0) {
                packets.back().insert(packets.back().end(), file.begin() + static_cast<long>(body),
                                      file.begin() + static_cast<long>(body + length));
                if (length < 255) {
                    packets.emplace_back();
                }
            }
            body += length;
        }
        at = body;
    }
    const std::string magic = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "OpusTags" : "\x03vorbis";
    Bytes packed(magic.begin(), magic.end());
    packed.insert(packed.end(), comments.begin(), comments.end());
    if (magic != "OpusTags") {
        packed.push_back(1);  // Vorbis's framing bit
    }

    Bytes out(file.begin(), file.begin() + static_cast<long>(pageStarts[1]));
    const Bytes head(file.begin(), file.begin() + 27);
    std::uint32_t sequence = 1;
    // The comment packet and the rest of the header packets, 255 segments a page.
    Bytes lacing;
    Bytes body;
    bool continued = false;
    const auto flush = [&](bool packetEnds) {
        PutOggPage(out, head, continued ? 1 : 0, packetEnds ? 0 : ~std::uint64_t{0}, sequence++, lacing, body.data(),
                   body.size());
        lacing.clear();
        body.clear();
    };
    for (std::size_t p = 1; p + 1 < packets.size(); ++p) {
        const Bytes& packet = p == 1 ? packed : packets[p];
        for (std::size_t at = 0;; at += 255) {
            const std::size_t length = std::min<std::size_t>(255, packet.size() - at);
            lacing.push_back(static_cast<std::uint8_t>(length));
            body.insert(body.end(), packet.begin() + static_cast<long>(at),
                        packet.begin() + static_cast<long>(at + length));
            if (lacing.size() == 255) {
                flush(length < 255);
                continued = length == 255;
            }
            if (length < 255) {
                break;
            }
        }
    }
    if (!lacing.empty()) {
        flush(true);
    }
    for (std::size_t i = audioAt; i < pageStarts.size(); ++i) {
        const std::size_t at = pageStarts[i];
        const std::size_t end = i + 1 < pageStarts.size() ? pageStarts[i + 1] : file.size();
        const Bytes page(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        const std::uint8_t segments = page.at(26);
        std::uint64_t granule = 0;
        std::memcpy(&granule, page.data() + 6, 8);
        const Bytes pageLacing(page.begin() + 27, page.begin() + 27 + segments);
        PutOggPage(out, page, page[5], granule, sequence++, pageLacing, page.data() + 27 + segments,
                   page.size() - 27 - segments);
    }
    return out;
}

// A FLAC file libsndfile writes, with a VORBIS_COMMENT block of `comments`
// after its STREAMINFO.
Bytes FlacWithComments(const TempDir& dir, const Bytes& comments)
{
    Bytes file = Made(dir, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    constexpr std::size_t kAfterStreamInfo = 4 + 4 + 34;
    const std::uint8_t last = file[4] & 0x80;
    file[4] &= 0x7F;
    Bytes block = {static_cast<std::uint8_t>(last | 4), static_cast<std::uint8_t>(comments.size() >> 16),
                   static_cast<std::uint8_t>(comments.size() >> 8), static_cast<std::uint8_t>(comments.size())};
    block.insert(block.end(), comments.begin(), comments.end());
    file.insert(file.begin() + kAfterStreamInfo, block.begin(), block.end());
    return file;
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
    std::string line;  // the one line after "tonvelk.exe: INPUT: ", as a regular expression; none if empty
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
const std::string kTooManyComments = "its comment header holds 3,000,000 comments, more than the 100,000 it reads";

class BadInputs : public testing::TestWithParam<BadInput> { };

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
        if (c.line.empty()) {
            EXPECT_EQ(r.err, "") << "nothing to say";
        } else {
            EXPECT_TRUE(std::regex_match(r.err, std::regex("tonvelk.exe: " + dir / "in" + ": " + c.line + "\n")))
                << r.err;
        }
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
        BadInput{"wav_header_only",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody()}, {"data", {}, 1000}});
                 },
                 3, kNoAudio, true},
        BadInput{
            "stereo_wav_header_only",
            [](const TempDir&) {
                return Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})}, {"data", {}, 1000}});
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
        BadInput{"ogg_cut_inside_its_headers",
                 [](const TempDir& d) { return Cut(OggHeadersOnly(Made(d, kVorbis)), 0.5); }, 3,
                 "is damaged: its header cannot be read"},
        // Absurd rates, refused before any conversion, in every reader.
        BadInput{"wav_at_1_hz",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.rate = 1})}, {"data", Bytes(20)}});
                 },
                 3, "has an implausible sample rate of 1 Hz", true},
        BadInput{"wav_at_0_hz",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.rate = 0})}, {"data", Bytes(20)}});
                 },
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
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.channels = 0})}, {"data", Bytes(20)}});
                 },
                 3, "is damaged: its format chunk declares no channels", true},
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
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.blockAlign = 1})}, {"data", Bytes(20)}});
                 },
                 3, "has a block align of 1 bytes; needs 2", true},
        BadInput{"wav_24_bit_stereo_block_align_7",
                 [](const TempDir&) {
                     return Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .bits = 24, .blockAlign = 7})},
                                 {"data", Bytes(42)}});
                 },
                 3, "has a block align of 7 bytes; needs 6", true},
        // Tags larger than the converter keeps in memory.
        BadInput{"ogg_with_13_mib_of_tags", [](const TempDir& d) { return OggWithComment(d, 13u << 20); }, 3,
                 "has more than 12 MiB of tags before its audio, more than it reads"},
        // Millions of empty comments: a small file each decoder would give
        // hundreds of megabytes; a file with a few is read as any other.
        BadInput{"ogg_vorbis_with_3_million_comments",
                 [](const TempDir& d) { return OggWithCommentPacket(d, kVorbis, EmptyComments(3000000)); }, 3,
                 kTooManyComments},
        BadInput{"ogg_opus_with_3_million_comments",
                 [](const TempDir& d) { return OggWithCommentPacket(d, kOpus, EmptyComments(3000000)); }, 3,
                 kTooManyComments},
        BadInput{"flac_with_3_million_comments",
                 [](const TempDir& d) { return FlacWithComments(d, EmptyComments(3000000)); }, 3, kTooManyComments},
        // A sound 24-bit file whose labels (100,000 of them) outgrow what
        // libsndfile reads before the audio: said so, not "cannot read".
        BadInput{
            "wav_24_bit_with_100000_labels",
            [](const TempDir&) {
                Bytes labels = {'a', 'd', 't', 'l'};
                for (std::uint32_t i = 0; i < 100000; ++i) {
                    PutTag(labels, "labl");
                    PutU32(labels, 8);
                    PutU32(labels, i);
                    PutTag(labels, std::string("abc") + '\0');
                }
                return Wav(
                    {{"fmt ", FormatBody({.bits = 24, .blockAlign = 3})}, {"LIST", labels}, {"data", Bytes(3000)}});
            },
            3, "uses 8000 Hz mono 24-bit PCM after 1,600,056 bytes of header, more than it reads before the audio"},
        BadInput{"ogg_vorbis_with_1000_comments",
                 [](const TempDir& d) { return OggWithCommentPacket(d, kVorbis, EmptyComments(1000)); }, 0, ""},
        BadInput{"flac_with_1000_comments", [](const TempDir& d) { return FlacWithComments(d, EmptyComments(1000)); },
                 0, ""}),
    [](const testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

// Header packets the decoders copy and split up, as big as the converter
// lets through: whatever the limit on memory, the converter refuses, runs out
// of memory (status 5) or converts, always in one line, never dying of a
// signal; without a limit it stays under 64 MiB.
TEST(BadInputs, LargeHeadersStayWithinMemoryUnderAnyLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no limit on it can be set";
#else
    TempDir dir;
    WriteFile(dir / "comments.ogg", OggWithCommentPacket(dir, kVorbis, EmptyComments(kMaxComments)));
    WriteFile(dir / "long_comment.ogg", OggWithComment(dir, (12u << 20) - 4096));
    WriteFile(dir / "comments.flac", FlacWithComments(dir, EmptyComments(kMaxComments)));
    for (const char* name : {"comments.ogg", "long_comment.ogg", "comments.flac"}) {
        const RunResult free = RunConverter({"--fast", dir / name, dir / "out.bin"});
        EXPECT_EQ(free.exitStatus, 0) << name << ": " << free.err;
        EXPECT_LT(free.peakMiB, 64.0) << name;
        for (unsigned long long mib = 8; mib <= 160; mib += 2) {
            RunOptions limited;
            limited.addressSpaceLimit = mib << 20;
            const RunResult r = RunConverter({"--fast", dir / name, dir / "out.bin"}, limited);
            const std::string where = std::string(name) + " under " + std::to_string(mib) + " MiB";
            EXPECT_EQ(r.signal, 0) << where;
            EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 3 || r.exitStatus == 5 || r.exitStatus == 127)
                << where << ": " << r.exitStatus << " " << r.err;
            EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << where << ": " << r.err;
        }
    }
#endif
}

// The same headers, many of each in one batch, many at once: under any limit
// on memory no signal ends the run, every file converts or gets its one line
// (status 5 when it ran out of memory alone), and the batch converts at least
// as many files as it does one at a time.
TEST(BadInputs, LargeHeadersInABatchStayWithinMemoryUnderAnyLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no limit on it can be set";
#else
    TempDir dir;
    const Bytes files[] = {OggWithCommentPacket(dir, kVorbis, EmptyComments(kMaxComments)),
                           OggWithComment(dir, (12u << 20) - 4096), FlacWithComments(dir, EmptyComments(kMaxComments))};
    const char* kinds[] = {"comments.ogg", "long_comment.ogg", "comments.flac"};
    Names batch = {"--batch", "--fast", "--into", dir / "out"};
    for (int copy = 0; copy < 6; ++copy) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string name = dir / (std::to_string(copy) + kinds[k]);
            WriteFile(name, files[k]);
            batch.push_back(name);
        }
    }
    const auto run = [&](const Names& jobs, unsigned long long mib) {
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        Names args = batch;
        args.insert(args.begin() + 1, jobs.begin(), jobs.end());
        RunOptions limited;
        limited.addressSpaceLimit = mib << 20;
        const RunResult r = RunConverter(args, limited);
        const std::string where =
            (jobs.empty() ? "default jobs" : jobs[1] + " jobs") + " under " + std::to_string(mib) + " MiB";
        EXPECT_EQ(r.signal, 0) << where;
        EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 3 || r.exitStatus == 5 || r.exitStatus == 127)
            << where << ": " << r.exitStatus << " " << r.err;
        return dir.Entries("out").size();
    };
    for (unsigned long long mib = 12; mib <= 288; mib += mib < 40 ? 2 : 28) {
        const std::size_t alone = run({"--jobs", "1"}, mib);
        for (const Names& jobs : {Names{"--jobs", "14"}, Names{}}) {
            EXPECT_GE(run(jobs, mib), alone) << (jobs.empty() ? "default" : jobs[1]) << " jobs under " << mib << " MiB";
        }
    }
#endif
}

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
