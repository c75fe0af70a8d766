#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tonvelk {

// Where the readers get their bytes: a file for the program, a buffer for the
// tests and the fuzzers. The size is known up front, so no size field read from
// the data ever has to be trusted.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Fills `into` as far as the data goes; fewer bytes only at the end.
    // Throws ConversionError when the data cannot be read.
    virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
    // Moves forward `count` bytes without reading them (to at most Size()).
    virtual void Skip(std::uint64_t count) = 0;
    // Moves to `offset` from the start (to at most Size()), for readers that
    // go back and forth in the data.
    virtual void Seek(std::uint64_t offset) = 0;
    virtual std::uint64_t Position() const = 0;
    virtual std::uint64_t Size() const = 0;
    // Whether the bytes came from a stream (a pipe, a socket), whose writer
    // could not go back to fill in the sizes its header left unknown: such
    // sizes then mean "to the end", not a file cut off.
    virtual bool FromStream() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> data) : data_(data) { }

    std::size_t Read(std::span<std::uint8_t> into) override
    {
        const std::size_t count = std::min(into.size(), data_.size() - position_);
        if (count != 0) {
            std::memcpy(into.data(), data_.data() + position_, count);
        }
        position_ += count;
        return count;
    }

    void Skip(std::uint64_t count) override
    {
        position_ += static_cast<std::size_t>(std::min<std::uint64_t>(count, data_.size() - position_));
    }

    void Seek(std::uint64_t offset) override
    {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, data_.size()));
    }

    std::uint64_t Position() const override { return position_; }
    std::uint64_t Size() const override { return data_.size(); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

}  // namespace tonvelk
