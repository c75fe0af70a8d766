#pragma once

#include "input/ByteSource.h"

#include <cstdint>

namespace tonvelk {

// The most comments (tags) a file may hold. Real files hold a few dozen; the
// decoders give every comment an allocation of its own, so a header of
// millions of empty comments would take hundreds of megabytes.
constexpr std::uint32_t kMaxComments = 100000;

// Refuses, with status 3 and a reason that names the count, a file whose
// comment header holds more than kMaxComments: the Vorbis comment packet of
// an Ogg Vorbis, Opus or FLAC stream, and the VORBIS_COMMENT block of a FLAC
// file. Anything else passes untouched; the source is left at its start.
// Gives the number of comments the header holds (0 for any other file).
std::uint32_t RefuseCommentFloods(ByteSource& source);

}  // namespace tonvelk
