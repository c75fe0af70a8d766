#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tonvelk {

// 44 = the RIFF header (12), a 16-byte "fmt " chunk (8 + 16) and the "data"
// chunk header (8).
constexpr std::uint32_t kPcmWavHeaderSize = 44;
// The largest data chunk a 44-byte-header WAV can describe: the RIFF size
// field (data + 36) must fit in 32 bits.
constexpr std::uint32_t kMaxPcmWavDataSize = 0xFFFFFFFFu - (kPcmWavHeaderSize - 8);

// The header of a plain PCM WAV file, 16-bit mono 8000 Hz, whose data chunk
// holds `dataSize` bytes (at most kMaxPcmWavDataSize).
std::array<std::uint8_t, kPcmWavHeaderSize> PcmWavHeader(std::uint32_t dataSize);

// The bytes of 16-bit `samples` in a WAV file's data chunk, little-endian,
// into `bytes` (which holds 2 * samples.size()).
void PackPcm16(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes);

}  // namespace tonvelk
