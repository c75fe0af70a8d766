#pragma once

#include "input/ByteSource.h"

#include <cstdint>
#include <optional>

namespace tonvelk {

// What a sound file's header states, read by us where libsndfile does not
// pass it on as stated:
// - the length: libsndfile trims an AIFF, AU, W64, RF64 or CAF file's length
//   to what the file holds without a word, so a cut-off file looks whole;
// - the sample rate: libsndfile rounds AIFF's 80-bit and CAF's 64-bit float
//   rates to an integer, turning 0 or 0.5 into 1 Hz and NaN or infinity into
//   67 MHz;
// - whether an MPEG stream has a length header (Xing, Info or VBRI), without
//   which its length is only an estimate from the file's size.
struct HeaderFields {
    std::optional<std::uint64_t> frames;  // the frames it claims (AIFF)
    std::optional<std::uint64_t> dataBytes;  // the audio bytes it claims (AU, W64, RF64, CAF)
    std::optional<double> rate;  // the sample rate as stored (AIFF, CAF)
    bool mpegLengthHeader = false;
};

// Reads the fields of the formats above from the start of `source`; the rest
// stay empty, as they do for every other format. Leaves the source at its
// start.
HeaderFields ReadHeaderFields(ByteSource& source);

}  // namespace tonvelk
