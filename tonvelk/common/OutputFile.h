#pragma once

#include <cstdint>
#include <span>

namespace tonvelk {

// Where the converter writes: a new file that appears complete or not at
// all (system/AtomicOutputFile), or something already there that takes a
// stream of bytes (output/OutputStream): standard output, a FIFO, a
// character device, a socket.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Everything is written: make it final. An output destroyed without
    // Commit() leaves no file behind; a stream keeps what it was sent.
    virtual void Commit() = 0;
    // Whether Restart() can drop what was written so far, to write it again
    // from the start: not for a stream, which cannot take back what it sent.
    virtual bool Restartable() const = 0;
    virtual void Restart() = 0;
};

}  // namespace tonvelk
