#pragma once

// Builds WAV files byte by byte, well-formed or deliberately broken, so tests
// and fuzz seeds need no committed binaries.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tonvelk::fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

inline void PutTag(Bytes& out, const std::string& tag)
{
    out.insert(out.end(), tag.begin(), tag.end());
}

struct FormatFields {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 2;
};

// The body of a "fmt " chunk: the 16 common bytes.
inline Bytes FormatBody(const FormatFields& f = {})
{
    Bytes body;
    PutU16(body, f.tag);
    PutU16(body, f.channels);
    PutU32(body, f.rate);
    PutU32(body, f.rate * f.blockAlign);
    PutU16(body, f.blockAlign);
    PutU16(body, f.bits);
    return body;
}

// The 40-byte body of an extensible "fmt " chunk whose sub-format GUID carries
// `subTag`; `guidTail0` changes the first byte of the fixed GUID tail.
inline Bytes ExtensibleBody(std::uint16_t subTag = 1, FormatFields f = {}, std::uint8_t guidTail0 = 0x00)
{
    f.tag = 0xFFFE;
    Bytes body = FormatBody(f);
    PutU16(body, 22);  // extension size
    PutU16(body, f.bits);  // valid bits per sample
    PutU32(body, 0x4);  // channel mask: front centre
    PutU16(body, subTag);
    const std::uint8_t tail[14] = {guidTail0, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00,      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), std::begin(tail), std::end(tail));
    return body;
}

inline Bytes PcmBody(const std::vector<std::int16_t>& samples)
{
    Bytes body;
    for (std::int16_t s : samples) {
        PutU16(body, static_cast<std::uint16_t>(s));
    }
    return body;
}

struct Chunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> declaredSize = {};  // when the size field lies
    bool pad = true;  // add the pad byte after an odd body
};

// "RIFF" size "WAVE" and the chunks in order; the RIFF size is right unless
// the magic words are changed.
inline Bytes Wav(std::initializer_list<Chunk> chunks, const std::string& magic = "RIFF",
                 const std::string& type = "WAVE")
{
    Bytes out;
    PutTag(out, magic);
    PutU32(out, 0);
    PutTag(out, type);
    for (const Chunk& c : chunks) {
        PutTag(out, c.id);
        PutU32(out, c.declaredSize.value_or(static_cast<std::uint32_t>(c.body.size())));
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.pad && c.body.size() % 2 != 0) {
            out.push_back(0);
        }
    }
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    }
    return out;
}

// A plain, valid 16-bit mono 8000 Hz file.
inline Bytes PcmWav(const std::vector<std::int16_t>& samples)
{
    return Wav({{"fmt ", FormatBody()}, {"data", PcmBody(samples)}});
}

}  // namespace tonvelk::fixtures
