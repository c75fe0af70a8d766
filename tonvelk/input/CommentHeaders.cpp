#include "input/CommentHeaders.h"

#include "common/ByteOrder.h"
#include "common/ConversionError.h"
#include "common/GroupedDigits.h"
#include "input/LeadingTags.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tonvelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text)
{
    return bytes.size() >= text.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), text.size()) == text;
}

void RefuseCount(std::uint32_t count)
{
    if (count > kMaxComments) {
        throw ConversionError(ExitStatus::InputRefused, "its comment header holds " + GroupedDigits(count) +
                                                            " comments, more than the " + GroupedDigits(kMaxComments) +
                                                            " it reads");
    }
}

// The comment count in a Vorbis comment structure starting at `at`: vendor
// length, vendor, count; none when the structure does not hold that much.
std::optional<std::uint32_t> CommentCount(std::span<const std::uint8_t> bytes, std::size_t at)
{
    if (bytes.size() < at + 4) {
        return std::nullopt;
    }
    const std::uint64_t countAt = at + 4 + static_cast<std::uint64_t>(LittleEndian32(bytes, at));
    if (bytes.size() < countAt + 4) {
        return std::nullopt;
    }
    return LittleEndian32(bytes, static_cast<std::size_t>(countAt));
}

// The first two packets of the first logical stream, from the header pages
// at the start of an Ogg file (bounded by RefuseOversizedOggHeaders). Fewer
// when the file ends or the audio starts before them.
std::vector<Bytes> FirstTwoOggPackets(ByteSource& source)
{
    std::vector<Bytes> packets(1);
    std::optional<std::uint32_t> serial;
    std::uint64_t position = 0;
    OggHeaderPage page;
    // Up to the audio the pages hold no more than RefuseOversizedOggHeaders
    // lets through.
    while (packets.size() <= 2 && ReadOggHeaderPage(source, position, page)) {
        position += page.header.size() + page.Segments().size() + page.bodySize;
        if (serial && page.Serial() != *serial) {
            continue;  // another stream's page
        }
        serial = page.Serial();
        for (const std::uint8_t length : page.Segments()) {
            Bytes& packet = packets.back();
            const std::size_t at = packet.size();
            packet.resize(at + length);
            if (source.Read(std::span(packet).subspan(at)) < length) {
                packets.pop_back();
                return packets;
            }
            // A segment shorter than 255 bytes ends its packet.
            if (length < 255) {
                if (packets.size() == 2) {
                    return packets;
                }
                packets.emplace_back();
            }
        }
    }
    packets.pop_back();  // the one not yet complete
    return packets;
}

std::uint32_t RefuseOggCommentFlood(ByteSource& source)
{
    const std::vector<Bytes> packets = FirstTwoOggPackets(source);
    if (packets.size() < 2) {
        return 0;
    }
    const Bytes& comments = packets[1];
    std::optional<std::uint32_t> count;
    if (StartsWith(comments, "\x03vorbis")) {
        count = CommentCount(comments, 7);
    } else if (StartsWith(comments, "OpusTags")) {
        count = CommentCount(comments, 8);
    } else if (StartsWith(packets[0], "\x7F"
                                      "FLAC") &&
               !comments.empty() && (comments[0] & 0x7F) == 4) {
        count = CommentCount(comments, 4);  // a FLAC metadata block
    }
    if (!count) {
        return 0;
    }
    RefuseCount(*count);
    return *count;
}

// FLAC: "fLaC", then metadata blocks of a 4-byte header each (last-block
// flag and type in the first byte, a 24-bit big-endian length).
std::uint32_t RefuseFlacCommentFlood(ByteSource& source)
{
    std::uint64_t position = 4;
    for (;;) {
        source.Seek(position);
        std::array<std::uint8_t, 4> header{};
        if (source.Read(header) < header.size()) {
            return 0;
        }
        const std::uint32_t length =
            static_cast<std::uint32_t>(header[1]) << 16 | static_cast<std::uint32_t>(header[2]) << 8 | header[3];
        if ((header[0] & 0x7F) == 4) {
            // Only as far as the count: the vendor string may be long.
            std::array<std::uint8_t, 4> vendorLength{};
            if (source.Read(vendorLength) < vendorLength.size()) {
                return 0;
            }
            const std::uint32_t vendor = LittleEndian32(vendorLength, 0);
            std::array<std::uint8_t, 4> count{};
            if (std::uint64_t{vendor} + 8 > length) {
                return 0;
            }
            source.Skip(vendor);
            if (source.Read(count) < count.size()) {
                return 0;
            }
            RefuseCount(LittleEndian32(count, 0));
            return LittleEndian32(count, 0);
        }
        if ((header[0] & 0x80) != 0) {
            return 0;  // the last block
        }
        position += header.size() + length;
    }
}

}  // namespace

std::uint32_t RefuseCommentFloods(ByteSource& source)
{
    std::array<std::uint8_t, 4> magic{};
    source.Seek(0);
    const std::size_t got = source.Read(magic);
    std::uint32_t count = 0;
    if (got == magic.size() && StartsWith(magic, "OggS")) {
        count = RefuseOggCommentFlood(source);
    } else if (got == magic.size() && StartsWith(magic, "fLaC")) {
        count = RefuseFlacCommentFlood(source);
    }
    source.Seek(0);
    return count;
}

}  // namespace tonvelk
