#pragma once

#include "input/ByteSource.h"

namespace tonvelk {

// Another ByteSource seen from `offset` on, as though its bytes began there:
// lets a reader start past something it must not read (a huge tag, say).
class OffsetSource final : public ByteSource {
public:
    OffsetSource(ByteSource& source, std::uint64_t offset) : source_(source), offset_(std::min(offset, source.Size()))
    {
        source_.Seek(offset_);
    }

    std::size_t Read(std::span<std::uint8_t> into) override { return source_.Read(into); }
    void Skip(std::uint64_t count) override { source_.Skip(count); }
    void Seek(std::uint64_t offset) override { source_.Seek(offset_ + std::min(offset, Size())); }
    std::uint64_t Position() const override { return source_.Position() - offset_; }
    std::uint64_t Size() const override { return source_.Size() - offset_; }
    bool FromStream() const override { return source_.FromStream(); }

private:
    ByteSource& source_;
    std::uint64_t offset_;
};

}  // namespace tonvelk
