#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tonvelk {

// Headerless 4-bit ADPCM has no mark of its own, so --decode would turn any
// bytes into noise. These are the files that carry another format's mark.
// Nothing else is: any bytes at all are codes this converter may have
// written (a rising ramp encodes to bytes that read as text, say).
struct OtherData {
    std::string kind;  // "a WAV file": follows "is "
};

// How many of a file's first bytes OtherDataIn looks at.
inline constexpr std::size_t kOtherDataHead = 4096;

// Which sound file `head`, the first bytes of a file (all of them when it is
// shorter than kOtherDataHead), carries the signature of: a RIFF/RIFX/RF64
// WAVE, FLAC, Ogg, AIFF or AIFF-C header, MP3 (an ID3v2 tag, or two MPEG
// audio frame headers in a row). An empty kind when it is none of these.
OtherData OtherDataIn(std::span<const std::uint8_t> head);

}  // namespace tonvelk
