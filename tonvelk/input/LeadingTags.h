#pragma once

#include "input/ByteSource.h"

#include <array>
#include <cstdint>
#include <span>

namespace tonvelk {

// Sound files (MP3 above all, FLAC now and then) may start with ID3v2 tags,
// which can hold pictures of any size. The decoders under libsndfile read a
// tag into memory whole, so the reader starts after them instead.

// The bytes the ID3v2 tags at the start of `source` take, back to back;
// 0 when it starts with none. Leaves the source at its start.
std::uint64_t LeadingTagsLength(ByteSource& source);

// One of the Ogg pages before the audio: header pages carry no sample
// position (granule 0), or -1 while a packet runs on to the next page.
struct OggHeaderPage {
    std::array<std::uint8_t, 27> header{};  // "OggS", version, flags, granule, serial, sequence, checksum, count
    std::array<std::uint8_t, 255> lacing{};
    std::uint64_t bodySize = 0;

    std::span<const std::uint8_t> Segments() const { return std::span(lacing).first(header[26]); }
    std::uint32_t Serial() const;
};

// Reads the page at `position` into `page`, leaving the source at its body;
// false at the end of the file, past the last Ogg page, or at the first page
// with a sample position, where the audio starts.
bool ReadOggHeaderPage(ByteSource& source, std::uint64_t position, OggHeaderPage& page);

// An Ogg stream's header packets (its tags among them) come before its audio,
// and the decoders hold them in memory whole, more than once. Refuses a
// stream whose header pages hold more than the reader will keep in memory.
// Leaves the source at its start; gives the size of the header pages' bodies
// (0 when the source is no Ogg stream).
std::uint64_t RefuseOversizedOggHeaders(ByteSource& source);

}  // namespace tonvelk
