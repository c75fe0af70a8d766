#pragma once

#include "system/FileIdentity.h"
#include "input/ByteSource.h"

#include <string>

namespace tonvelk {

// The input file, opened for reading. Only a regular file is accepted: a
// directory, FIFO or device has no fixed size and could block or never end.
// "-" is standard input, read as a regular file (see OpenStandardInput).
class InputFile final : public ByteSource {
public:
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t Read(std::span<std::uint8_t> into) override;
    void Skip(std::uint64_t count) override;
    void Seek(std::uint64_t offset) override;
    std::uint64_t Position() const override;
    std::uint64_t Size() const override { return size_; }
    bool FromStream() const override { return fromStream_; }

    // Which file it is, to tell it from the output.
    const FileIdentity& Identity() const { return identity_; }

private:
    int fd_ = -1;
    bool fromStream_ = false;
    std::uint64_t size_ = 0;
    FileIdentity identity_;
};

}  // namespace tonvelk
