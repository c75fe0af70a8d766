#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tonvelk {

// Headerless 4-bit ADPCM has no mark of its own, so --decode would turn any
// bytes into noise. These are the files that are plainly something else.
struct OtherData {
    std::string kind;  // "a WAV file", "text": follows "is "
    bool sound = false;  // a sound file, which converts without --decode
};

// How many of a file's first bytes OtherDataIn looks at.
inline constexpr std::size_t kOtherDataHead = 4096;

// What `head`, the first bytes of a file of `size` bytes (all of them when
// it is shorter than kOtherDataHead), plainly is instead of 4-bit ADPCM: a
// RIFF/RIFX/RF64 WAVE, FLAC, Ogg, AIFF or AIFF-C header, MP3 (an ID3v2 tag,
// or two MPEG audio frame headers in a row), or text (valid UTF-8 without
// control characters but tab, line ends and form feed, from 16 bytes up).
// An empty kind when it is none of these.
OtherData OtherDataIn(std::span<const std::uint8_t> head, std::uint64_t size);

}  // namespace tonvelk
