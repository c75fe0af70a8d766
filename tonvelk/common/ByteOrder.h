#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tonvelk {

// Little-endian integers, as RIFF, WAV and Ogg store them, whatever the host's
// own byte order.

// The unsigned integer of `count` (at most 8) bytes at `at`.
constexpr std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

constexpr std::uint16_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(LittleEndian(bytes, at, 2));
}

constexpr std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(LittleEndian(bytes, at, 4));
}

// Writes the low `count` bytes of `value` at `at`, lowest first.
constexpr void PutLittleEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace tonvelk
