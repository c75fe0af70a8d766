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
    if (source.Read(header) < header.size() || Text(header, 0, 3) != "ID3" || header[3] == 0xFF || header[4] == 0xFF) {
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

std::uint32_t OggHeaderPage::Serial() const
{
    return LittleEndian32(header, 14);
}

bool ReadOggHeaderPage(ByteSource& source, std::uint64_t position, OggHeaderPage& page)
{
    source.Seek(position);
    if (source.Read(page.header) < page.header.size() || Text(page.header, 0, 4) != "OggS") {
        return false;
    }
    const std::uint64_t granule = LittleEndian(page.header, 6, 8);
    const auto segments = std::span(page.lacing).first(page.header[26]);
    if ((granule != 0 && granule != ~std::uint64_t{0}) || source.Read(segments) < segments.size()) {
        return false;
    }
    page.bodySize = 0;
    for (const std::uint8_t length : segments) {
        page.bodySize += length;
    }
    return true;
}

std::uint64_t RefuseOversizedOggHeaders(ByteSource& source)
{
    std::uint64_t headerBytes = 0;
    std::uint64_t position = 0;
    OggHeaderPage page;
    while (ReadOggHeaderPage(source, position, page)) {
        headerBytes += page.bodySize;
        if (headerBytes > kMaxOggHeaderBytes) {
            throw ConversionError(ExitStatus::InputRefused, "has more than " +
                                                                std::to_string(kMaxOggHeaderBytes >> 20) +
                                                                " MiB of tags before its audio, more than it reads");
        }
        position += page.header.size() + page.Segments().size() + page.bodySize;
    }
    source.Seek(0);
    return headerBytes;
}

}  // namespace tonvelk
