#include "input/WavReader.h"

#include "common/ByteOrder.h"
#include "common/ConversionError.h"
#include "contract/Printable.h"
#include "common/SoundLevels.h"
#include "input/PlausibleRate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <string>
#include <string_view>

namespace tonvelk {
namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// 16 = the fields every format chunk has: tag, channels, rate, byte rate,
// block align, bits per sample.
constexpr std::uint32_t kBasicFormatSize = 16;
// 40 = those 16, the 2-byte extension size, then valid bits (2), channel mask
// (4) and the 16-byte sub-format GUID.
constexpr std::uint32_t kExtensibleFormatSize = 40;
// The sub-format GUID of an extensible chunk is the format tag in its first two
// bytes followed by these fourteen.
constexpr std::array<std::uint8_t, 14> kSubFormatGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string_view FourCc(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

std::string FormatTagName(std::uint16_t tag)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", tag);
    const char* name = nullptr;
    switch (tag) {
    case 0x0002:
        name = "ADPCM";
        break;
    case 0x0003:
        name = "IEEE float";
        break;
    case 0x0006:
        name = "A-law";
        break;
    case 0x0007:
        name = "mu-law";
        break;
    case 0x0011:
        name = "IMA ADPCM";
        break;
    case 0x0031:
        name = "GSM 6.10";
        break;
    case 0x0050:
        name = "MPEG";
        break;
    case 0x0055:
        name = "MPEG Layer 3";
        break;
    case 0x00FF:
        name = "AAC";
        break;
    default:
        break;
    }
    return name ? std::string(hex) + ", " + name : std::string(hex);
}

std::string ChannelsName(std::uint16_t channels)
{
    if (channels == 1) {
        return "mono";
    }
    if (channels == 2) {
        return "stereo";
    }
    return std::to_string(channels) + "-channel";
}

[[noreturn]] void Refuse(const std::string& reason)
{
    throw ConversionError(ExitStatus::InputRefused, reason);
}

// Whether a data chunk's size is what a writer puts there when it cannot
// go back to fill in the length (it writes to a pipe): all ones or 0, as
// ffmpeg does, or sox's 0x7FFFF000 rounded down to whole frames.
bool SaysUnknown(std::uint32_t size, std::uint16_t blockAlign)
{
    constexpr std::uint32_t kSoxUnknown = 0x7FFFF000;
    return size == 0xFFFFFFFFu || size == 0 || (blockAlign != 0 && size == kSoxUnknown - kSoxUnknown % blockAlign);
}

}  // namespace

WavReader::WavReader(ByteSource& source, Formats formats) : source_(source), formats_(formats)
{
    ReadHeader();
}

void WavReader::ReadHeader()
{
    // 12 = "RIFF", the RIFF size, "WAVE".
    std::array<std::uint8_t, 12> riff{};
    const std::size_t got = source_.Read(riff);
    const std::string_view magic = got >= 4 ? FourCc(riff, 0) : std::string_view{};
    if (magic == "RF64") {
        Refuse("is an RF64 file; only RIFF WAVE files can be converted");
    }
    if (magic == "RIFX") {
        Refuse("is a big-endian RIFX file; only RIFF WAVE files can be converted");
    }
    if (got < riff.size() || magic != "RIFF" || FourCc(riff, 8) != "WAVE") {
        Refuse("is not a WAV file");
    }

    // The RIFF size is not trusted: the walk goes by the real file size.
    const std::uint64_t fileSize = source_.Size();
    std::uint64_t position = riff.size();
    bool haveFormat = false;
    for (;;) {
        // 8 = chunk id and chunk size.
        std::array<std::uint8_t, 8> header{};
        if (fileSize - position < header.size() || source_.Read(header) < header.size()) {
            Refuse(haveFormat ? "has no audio data chunk" : "has no format chunk");
        }
        position += header.size();
        const std::string_view id = FourCc(header, 0);
        const std::uint32_t size = LittleEndian32(header, 4);
        const std::uint64_t left = fileSize - position;

        if (id == "data") {
            if (!haveFormat) {
                Refuse("has its audio data before the format chunk");
            }
            // From a stream, a size left unknown means the data runs to the
            // end; in a file it is a claim the file must hold.
            const bool toTheEnd = source_.FromStream() && SaysUnknown(size, blockAlign_);
            claimedDataSize_ = toTheEnd ? left : size;
            unknownSizeAt_ = toTheEnd ? position - 4 : 0;
            availableDataSize_ = std::min<std::uint64_t>(claimedDataSize_, left);
            // A trailing odd byte is half a sample: it is left out.
            sampleCount_ = availableDataSize_ / 2;
            samplesLeft_ = sampleCount_;
            return;
        }
        if (size > left) {
            ThrowDamaged("its '" + Printable(id, Shown::AsciiCodes) + "' chunk runs past the end of the file");
        }
        std::uint64_t consumed = 0;
        if (id == "fmt " && !haveFormat) {
            if (size < kBasicFormatSize) {
                Refuse("has a format chunk that is too short (" + std::to_string(size) + " bytes; needs at least " +
                       std::to_string(kBasicFormatSize) + ")");
            }
            std::array<std::uint8_t, kExtensibleFormatSize> format{};
            const std::size_t wanted = std::min<std::size_t>(size, format.size());
            if (source_.Read(std::span(format).first(wanted)) < wanted) {
                ThrowInputShrank();
            }
            CheckFormat(std::span(format).first(wanted));
            haveFormat = true;
            consumed = wanted;
        }
        // Chunks are padded to an even size; a pad byte missing at the very
        // end is harmless, as the walk ends there anyway.
        const std::uint64_t pad = (size % 2 != 0 && left > size) ? 1 : 0;
        source_.Skip(size - consumed + pad);
        position += size + pad;
    }
}

void WavReader::CheckFormat(std::span<const std::uint8_t> chunk)
{
    std::uint16_t tag = LittleEndian16(chunk, 0);
    const std::uint16_t channels = LittleEndian16(chunk, 2);
    const std::uint32_t rate = LittleEndian32(chunk, 4);
    const std::uint16_t blockAlign = LittleEndian16(chunk, 12);
    const std::uint16_t bits = LittleEndian16(chunk, 14);
    blockAlign_ = blockAlign;

    // Faults in the chunk itself are refused whatever the format.
    if (channels == 0) {
        ThrowDamaged("its format chunk declares no channels");
    }
    RefuseImplausibleRate(rate);

    // A format other than the exact one is refused, or only noted when any
    // format will do.
    const auto mismatch = [this](const std::string& description, const std::string& reason) {
        if (formats_ == Formats::OnlyExact) {
            Refuse(reason);
        }
        formatDescription_ = description;
    };
    bool extensible = false;
    if (tag == kFormatExtensible) {
        if (chunk.size() < kExtensibleFormatSize) {
            Refuse("has an extensible format chunk that is too short (" + std::to_string(chunk.size()) +
                   " bytes; needs " + std::to_string(kExtensibleFormatSize) + ")");
        }
        // The sub-format GUID starts at 24: its tag, then the fixed tail at 26.
        if (!std::equal(kSubFormatGuidTail.begin(), kSubFormatGuidTail.end(), chunk.begin() + 26)) {
            return mismatch("an unknown extensible sub-format", "uses an unknown extensible sub-format; needs PCM");
        }
        tag = LittleEndian16(chunk, 24);
        extensible = true;
    }
    // Uncompressed samples fill whole bytes, so the block of one sample for
    // each channel has a size that follows from the others; one that does not
    // contradicts them. (A compressed format's block holds many samples.)
    const std::uint64_t frameBytes = std::uint64_t{channels} * ((bits + 7u) / 8u);
    if ((tag == kFormatPcm || tag == kFormatFloat) && blockAlign != frameBytes) {
        Refuse("has a block align of " + std::to_string(blockAlign) + " bytes; needs " + std::to_string(frameBytes));
    }
    if (tag != kFormatPcm) {
        const std::string description = (extensible ? "extensible sub-format " : "format tag ") + FormatTagName(tag);
        return mismatch(description,
                        "uses " + description + (extensible ? "; needs PCM" : "; needs 0x0001, uncompressed PCM"));
    }
    if (channels != 1 || rate != kDeviceRate || bits != 16) {
        const std::string layout =
            std::to_string(rate) + " Hz " + ChannelsName(channels) + " " + std::to_string(bits) + "-bit";
        return mismatch(layout + " PCM", "is " + layout + "; needs 8000 Hz mono 16-bit");
    }
}

std::size_t WavReader::ReadSamples(std::span<std::int16_t> out)
{
    assert(HasExactFormat());
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), samplesLeft_));
    if (count == 0) {
        return 0;
    }
    // Samples are little-endian on disk: read them straight into place and
    // swap only on a big-endian host.
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    if (source_.Read(std::span(bytes, count * 2)) < count * 2) {
        ThrowInputShrank();
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto raw = static_cast<std::uint16_t>(out[i]);
            out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((raw >> 8) | (raw << 8)));
        }
    }
    samplesLeft_ -= count;
    return count;
}

}  // namespace tonvelk
