#include "input/HeaderFields.h"

#include "common/ByteOrder.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace tonvelk {
namespace {

// How far into a file its header is looked for: headers sit at the start,
// after at most a few small chunks.
constexpr std::size_t kHeaderWindow = 64 * 1024;

// A window onto the first bytes of the file, read once.
class Window {
public:
    explicit Window(ByteSource& source) : bytes_(std::min<std::uint64_t>(source.Size(), kHeaderWindow))
    {
        source.Seek(0);
        bytes_.resize(source.Read(bytes_));
        source.Seek(0);
    }

    bool Has(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::string_view Text(std::uint64_t at, std::size_t count) const
    {
        return Has(at, count) ? std::string_view(reinterpret_cast<const char*>(bytes_.data() + at), count)
                              : std::string_view();
    }
    // Unsigned integers of `count` bytes, big- or little-endian.
    std::uint64_t Big(std::uint64_t at, std::size_t count) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = (value << 8) | bytes_[at + i];
        }
        return value;
    }
    std::uint64_t Little(std::uint64_t at, std::size_t count) const
    {
        return LittleEndian(bytes_, static_cast<std::size_t>(at), count);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// An 80-bit extended float, as AIFF stores its rate: sign and 15-bit
// exponent, then a 64-bit mantissa with an explicit leading bit.
double Extended(const Window& b, std::uint64_t at)
{
    const auto top = static_cast<std::uint16_t>(b.Big(at, 2));
    const std::uint64_t mantissa = b.Big(at + 2, 8);
    const int exponent = top & 0x7FFF;
    const double sign = (top & 0x8000) != 0 ? -1.0 : 1.0;
    if (exponent == 0x7FFF) {
        return (mantissa << 1) == 0 ? sign * std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::quiet_NaN();
    }
    return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

// AIFF and AIFF-C: "FORM", size, "AIFF" or "AIFC", then big-endian chunks of
// id and size, padded to even; "COMM" holds channels (2), frames (4), bits
// (2) and the rate (10).
void ReadAiff(const Window& b, HeaderFields& fields)
{
    for (std::uint64_t at = 12; b.Has(at, 8); at += 8 + b.Big(at + 4, 4) + (b.Big(at + 4, 4) & 1)) {
        if (b.Text(at, 4) == "COMM" && b.Has(at + 8, 18)) {
            fields.frames = b.Big(at + 10, 4);
            fields.rate = Extended(b, at + 16);
            return;
        }
    }
}

// AU: ".snd" (or "dns." little-endian), data offset, data size (all ones:
// unknown), encoding, rate, channels.
void ReadAu(const Window& b, bool little, HeaderFields& fields)
{
    const std::uint64_t size = little ? b.Little(8, 4) : b.Big(8, 4);
    if (size != 0xFFFFFFFFu) {
        fields.dataBytes = size;
    }
}

// W64: RIFF and WAVE as 16-byte GUIDs, then chunks of a GUID (whose first
// four bytes name it) and a 64-bit little-endian size that counts the 24
// bytes of GUID and size, each aligned to 8 bytes.
void ReadW64(const Window& b, HeaderFields& fields)
{
    for (std::uint64_t at = 40; b.Has(at, 24);) {
        const std::uint64_t size = b.Little(at + 16, 8);
        if (b.Text(at, 4) == "data") {
            if (size >= 24) {
                fields.dataBytes = size - 24;
            }
            return;
        }
        if (size < 24 || size > kHeaderWindow) {
            return;
        }
        at += (size + 7) / 8 * 8;
    }
}

// RF64 and BW64: a RIFF layout whose 32-bit sizes are all ones; the "ds64"
// chunk, first, holds the 64-bit RIFF size, data size and sample count.
void ReadRf64(const Window& b, HeaderFields& fields)
{
    if (b.Text(12, 4) == "ds64" && b.Has(20, 16)) {
        fields.dataBytes = b.Little(28, 8);
    }
}

// CAF: "caff", version, flags, then chunks of type (4) and a big-endian
// signed 64-bit size. "desc" starts with the rate as a 64-bit float; "data"
// starts with a 4-byte edit count, and a size of -1 runs to the file's end.
void ReadCaf(const Window& b, HeaderFields& fields)
{
    for (std::uint64_t at = 8; b.Has(at, 12);) {
        const std::uint64_t size = b.Big(at + 4, 8);
        if (b.Text(at, 4) == "desc" && b.Has(at + 12, 8)) {
            fields.rate = std::bit_cast<double>(b.Big(at + 12, 8));
        } else if (b.Text(at, 4) == "data") {
            if (size != ~std::uint64_t{0} && size >= 4) {
                fields.dataBytes = size - 4;
            }
            return;
        }
        if (size > kHeaderWindow) {
            return;
        }
        at += 12 + size;
    }
}

// An MPEG audio frame header (11 sync bits) whose first frame holds a Xing,
// Info or VBRI length header, which sits within its first 64 bytes.
bool HasMpegLengthHeader(const Window& b)
{
    if (!b.Has(0, 4) || b.Big(0, 1) != 0xFF || (b.Big(1, 1) & 0xE0) != 0xE0) {
        return false;
    }
    for (std::uint64_t at = 4; at < 64 && b.Has(at, 4); ++at) {
        const std::string_view tag = b.Text(at, 4);
        if (tag == "Xing" || tag == "Info" || tag == "VBRI") {
            return true;
        }
    }
    return false;
}

}  // namespace

HeaderFields ReadHeaderFields(ByteSource& source)
{
    const Window b(source);
    HeaderFields fields;
    const std::string_view magic = b.Text(0, 4);
    if (magic == "FORM" && (b.Text(8, 4) == "AIFF" || b.Text(8, 4) == "AIFC")) {
        ReadAiff(b, fields);
    } else if (magic == ".snd" || magic == "dns.") {
        ReadAu(b, magic == "dns.", fields);
    } else if (magic == "riff" && b.Text(24, 4) == "wave") {
        ReadW64(b, fields);
    } else if ((magic == "RF64" || magic == "BW64") && b.Text(8, 4) == "WAVE") {
        ReadRf64(b, fields);
    } else if (magic == "caff") {
        ReadCaf(b, fields);
    } else {
        fields.mpegLengthHeader = HasMpegLengthHeader(b);
    }
    return fields;
}

}  // namespace tonvelk
