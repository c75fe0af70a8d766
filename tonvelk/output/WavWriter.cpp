#include "output/WavWriter.h"

#include "codec/Adpcm.h"

#include <cassert>
#include <cstring>

namespace tonvelk {
namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* at) : at_(at) {}

    void Tag(const char (&tag)[5])
    {
        std::memcpy(at_, tag, 4);
        at_ += 4;
    }
    void U16(std::uint16_t value)
    {
        *at_++ = static_cast<std::uint8_t>(value);
        *at_++ = static_cast<std::uint8_t>(value >> 8);
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::uint8_t* at_;
};

}  // namespace

std::array<std::uint8_t, kPcmWavHeaderSize> PcmWavHeader(std::uint32_t dataSize)
{
    assert(dataSize <= kMaxPcmWavDataSize);
    constexpr std::uint16_t channels = 1;
    constexpr std::uint32_t rate = kAdpcmSampleRate;
    constexpr std::uint16_t bits = 16;
    constexpr std::uint16_t blockAlign = channels * bits / 8;

    std::array<std::uint8_t, kPcmWavHeaderSize> header{};
    LittleEndianWriter w(header.data());
    w.Tag("RIFF");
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

}  // namespace tonvelk
