#pragma once

#include "common/OutputFile.h"
#include "system/Files.h"

#include <stdexcept>

namespace tonvelk {

// An output written as it comes, into something that already exists and
// takes a stream of bytes. Nothing can be taken back: on a failure part-way
// what was sent stays sent, and the exit status says the output is incomplete.
class OutputStream final : public OutputFile {
public:
    // Writes into the already open `fd`, named `name` in messages; the
    // stream does not close it.
    OutputStream(int fd, std::string name);
    // Opens the FIFO, character device or socket at `path` (following a
    // symbolic link) and writes into it. `expected` is what was found there;
    // something else there by the time it is open is refused.
    OutputStream(const std::string& path, FileKind expected);
    ~OutputStream() override;

    void Write(std::span<const std::uint8_t> bytes) override;
    void Commit() override;
    bool Restartable() const override { return false; }
    void Restart() override { throw std::logic_error("a stream cannot be restarted"); }

    // The file written into.
    const FileFacts& Target() const { return target_; }
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
    FileFacts target_;
};

}  // namespace tonvelk
