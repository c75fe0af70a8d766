#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tonvelk {

struct FileIdentity;

// Where the converter writes: a new file that appears complete or not at all
// (AtomicOutputFile), or something already there that takes a stream of
// bytes (OutputStream): standard output, a FIFO, a character device, a socket.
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

// Opens `path` for the output of a conversion of `input`, so that every
// problem with it shows before any audio is read: "-" is standard output;
// an existing FIFO, character device or socket, and a symbolic link to one
// or to the converter's own standard output or error, is written into; a
// folder, a block device, an empty name, the input itself, a name too long,
// a folder that is missing or cannot be written in, an existing file the
// rename would not or may not replace (see ReplaceChecks.h) and standard
// output closed at start-up are refused. Anything
// else gets a new file, renamed over `path` when complete (a symbolic link to
// a regular file, to a folder or to nothing is replaced, not followed).
// Throws ConversionError with status 4.
std::unique_ptr<OutputFile> OpenOutputFile(const std::string& path, const FileIdentity& input);

// Writes all of `bytes` to `fd`; a failure is "cannot write `name`: ...".
void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace tonvelk
