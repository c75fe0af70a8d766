#pragma once

#include "input/BufferedSource.h"

#include <exception>
#include <sndfile.h>

namespace tonvelk {

// libsndfile's view of a ByteSource: it reads through the callbacks of
// SoundFileCallbacks(), so the program's file and the fuzzers' buffers take
// the same path. An exception must not cross libsndfile's C code: the first
// one is kept here and thrown again by ThrowIfFailed once libsndfile has
// returned.
struct SoundFileIo {
    explicit SoundFileIo(ByteSource& from) : source(from) { }

    BufferedSource source;
    std::exception_ptr error;

    void ThrowIfFailed() const
    {
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

// The callbacks for sf_open_virtual, whose user data is a SoundFileIo. Writing
// is refused: the converter only reads.
SF_VIRTUAL_IO& SoundFileCallbacks();

}  // namespace tonvelk
