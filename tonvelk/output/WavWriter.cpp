/*
 * Builds the bytes of a PCM WAV file in memory: a fixed-size header and the samples that follow
 * it. A small cursor writes the header's fields one after another, so the order of the calls is
 * the layout of the file.
 */
#include "output/WavWriter.h"

#include "common/ByteOrder.h"
#include "common/SoundLevels.h"

#include <cassert>
#include <cstring>

namespace tonvelk {
namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) { }

    // The array of 5 is four letters and the terminating zero, which is not copied.
    void Tag(const char (&tag)[5])
    {
        std::memcpy(bytes_.data() + at_, tag, 4);
        at_ += 4;
    }
    void U16(std::uint16_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }

private:
    void Put(std::uint64_t value, std::size_t count)
    {
        PutLittleEndian(bytes_, at_, value, count);
        at_ += count;
    }

    std::span<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::array<std::uint8_t, kPcmWavHeaderSize> PcmWavHeader(std::uint32_t dataSize)
{
    assert(dataSize <= kMaxPcmWavDataSize);
    constexpr std::uint16_t channels = 1;
    constexpr std::uint32_t rate = kDeviceRate;
    constexpr std::uint16_t bits = 16;
    constexpr std::uint16_t blockAlign = channels * bits / 8;

    std::array<std::uint8_t, kPcmWavHeaderSize> header{};
    LittleEndianWriter w(header);
    w.Tag("RIFF");
    // Past kMaxPcmWavDataSize this sum would wrap round in 32 bits.
    w.U32(dataSize + (kPcmWavHeaderSize - 8));  // everything after this field
    w.Tag("WAVE");
    w.Tag("fmt ");
    w.U32(16);
    w.U16(1);  // PCM
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * blockAlign);
    w.U16(blockAlign);
    w.U16(bits);
    w.Tag("data");
    w.U32(dataSize);
    return header;
}

void PackPcm16(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes)
{
    assert(bytes.size() >= 2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast keeps the 16-bit pattern: -2 becomes 0xFFFE, stored as FE FF at bytes 2i and 2i
        // + 1.
        PutLittleEndian(bytes, 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
    }
}

}  // namespace tonvelk
