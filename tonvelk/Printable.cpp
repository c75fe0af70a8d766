/*
 * Replaces bytes one for one in a copy, so the length stays.
 */
#include "Printable.h"

namespace tonvelk {

std::string Printable(std::string_view text, Shown shown)
{
    std::string out(text);
    for (char& c : out) {
        // As a signed char, bytes from 0x80 would compare below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7F;
        if (control || (shown == Shown::AsciiCodes && byte > 0x7E)) {
            c = '?';
        }
    }
    return out;
}

}  // namespace tonvelk
