#pragma once

#include "input/ByteSource.h"

#include <cstdint>

namespace tonvelk {

// Sound files (MP3 above all, FLAC now and then) may start with ID3v2 tags,
// which can hold pictures of any size. The decoders under libsndfile read a
// tag into memory whole, so the reader starts after them instead.

// The bytes the ID3v2 tags at the start of `source` take, back to back;
// 0 when it starts with none. Leaves the source at its start.
std::uint64_t LeadingTagsLength(ByteSource& source);

// An Ogg stream's header packets (its tags among them) come before its audio,
// and the decoders hold them in memory whole, more than once. Refuses a
// stream whose header pages hold more than the reader will keep in memory.
// Leaves the source at its start.
void RefuseOversizedOggHeaders(ByteSource& source);

}  // namespace tonvelk
