#pragma once

#include "input/ByteSource.h"

#include <vector>

namespace tonvelk {

// Reads another ByteSource in large pieces and hands them out in whatever
// sizes the reader asks for. libsndfile reads a few kilobytes at a time and
// seeks often while it parses a header; through this, a file costs a system
// call per 128 KiB instead of one per request.
class BufferedSource final : public ByteSource {
public:
    explicit BufferedSource(ByteSource& source);

    std::size_t Read(std::span<std::uint8_t> into) override;
    void Skip(std::uint64_t count) override { Seek(position_ + count); }
    void Seek(std::uint64_t offset) override;
    std::uint64_t Position() const override { return position_; }
    std::uint64_t Size() const override { return source_.Size(); }
    bool FromStream() const override { return source_.FromStream(); }

private:
    // Fills the buffer from position_; false at the end of the data.
    bool Fill();

    ByteSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferStart_ = 0;  // where buffer_ begins in the source
    std::size_t bufferLength_ = 0;
    std::uint64_t position_ = 0;  // where the next Read starts
    std::uint64_t sourcePosition_ = 0;  // where the source stands
};

}  // namespace tonvelk
