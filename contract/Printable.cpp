#include "contract/Printable.h"

#include <cstdint>

namespace tonvelk {
namespace {

// One UTF-8 sequence: its code point and length in bytes, or length 0 when
// the bytes at the start of `text` are not valid UTF-8 (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, or past U+10FFFF).
struct Utf8Character {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

Utf8Character DecodeUtf8(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || surrogate || codePoint > 0x10FFFF) {
        return {};
    }
    return {codePoint, length};
}

// Characters that move the cursor, end a line or change the direction of
// the text around them.
bool IsControl(char32_t c)
{
    const bool c0OrDelete = c < 0x20 || c == 0x7F;
    const bool c1 = c >= 0x80 && c <= 0x9F;
    const bool separator = c == 0x2028 || c == 0x2029;
    const bool bidi =
        c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return c0OrDelete || c1 || separator || bidi;
}

void AppendHex(std::string& out, char32_t value, int digits)
{
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

void AppendByteEscape(std::string& out, unsigned char byte)
{
    out += "\\x";
    AppendHex(out, byte, 2);
}

}  // namespace

std::string Printable(std::string_view text, Shown shown)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Character c = DecodeUtf8(text);
        const bool asciiOnly = shown == Shown::AsciiCodes && c.codePoint > 0x7E;
        if (c.length == 0 || asciiOnly || (c.length == 1 && IsControl(c.codePoint))) {
            AppendByteEscape(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        if (IsControl(c.codePoint)) {
            out += "\\u";
            AppendHex(out, c.codePoint, 4);
        } else {
            out += text.substr(0, c.length);
        }
        text.remove_prefix(c.length);
    }
    return out;
}

}  // namespace tonvelk
