#include "input/LeadingTags.h"

#include "common/ByteOrder.h"
#include "common/ConversionError.h"

#include <array>
#include <string_view>

namespace tonvelk {
namespace {

// Ogg header pages beyond this are refused: the decoders keep up to about
// three copies of a header packet, and the whole program stays under 64 MiB.
constexpr std::uint64_t kMaxOggHeaderBytes = 12u << 20;

std::string_view Text(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length)
{
    return {reinterpret_cast<const char*>(bytes.data() + at), length};
}

// The length of the ID3v2 tag at the source's position, or 0 when there is
// none. 10 = "ID3", version (2), flags, size (4 bytes of 7 bits each); a
// footer, flag bit 4, adds another 10.
std::uint64_t TagLengthHere(ByteSource& source)
{
    std::array<std::uint8_t, 10> header{};
    if (source.Read(header) < header.size() || Text(header, 0, 3) != "ID3" || header[3] == 0xFF ||
        header[4] == 0xFF) {
        return 0;
    }
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (header[i] >= 0x80) {
            return 0;  // not a tag after all: leave it to the decoder
        }
        size = (size << 7) | header[i];
    }
    const std::uint64_t footer = (header[5] & 0x10) != 0 ? 10 : 0;
    return header.size() + size + footer;
}

}  // namespace

std::uint64_t LeadingTagsLength(ByteSource& source)
{
    std::uint64_t length = 0;
    for (;;) {
        source.Seek(length);
        const std::uint64_t tag = TagLengthHere(source);
        if (tag == 0 || tag > source.Size() - length) {
            break;
        }
        length += tag;
    }
    source.Seek(0);
    return length;
}

void RefuseOversizedOggHeaders(ByteSource& source)
{
    // Header pages carry no sample position (granule 0), or -1 while a packet
    // runs on to the next page; the first page with a position starts the
    // audio. 27 = "OggS", version, flags, granule (8), serial (4), sequence
    // (4), checksum (4), segment count; then one length byte per segment.
    std::uint64_t headerBytes = 0;
    std::uint64_t position = 0;
    for (;;) {
        source.Seek(position);
        std::array<std::uint8_t, 27> page{};
        std::array<std::uint8_t, 255> segments{};
        if (source.Read(page) < page.size() || Text(page, 0, 4) != "OggS") {
            break;
        }
        const std::uint64_t granule = LittleEndian(page, 6, 8);
        if (granule != 0 && granule != ~std::uint64_t{0}) {
            break;
        }
        const auto count = std::span(segments).first(page[26]);
        if (source.Read(count) < count.size()) {
            break;
        }
        std::uint64_t body = 0;
        for (const std::uint8_t length : count) {
            body += length;
        }
        headerBytes += body;
        if (headerBytes > kMaxOggHeaderBytes) {
            throw ConversionError(ExitStatus::InputRefused,
                                  "has more than " + std::to_string(kMaxOggHeaderBytes >> 20) +
                                      " MiB of tags before its audio, more than it reads");
        }
        position += page.size() + count.size() + body;
    }
    source.Seek(0);
}

}  // namespace tonvelk
