#include "input/OtherData.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tonvelk {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The length in bytes of the MPEG audio frame whose header starts `bytes`,
// or 0 when these four bytes are no valid header (layers I to III, MPEG 1, 2
// and 2.5, no free-format bit rate).
std::size_t MpegFrameLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return 0;
    }
    const int version = (bytes[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (bytes[1] >> 1) & 3;  // 1: III, 2: II, 3: I
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    const int padding = (bytes[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    constexpr std::array<std::array<int, 15>, 5> kKbps = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},  // MPEG 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // MPEG 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // MPEG 2, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},  // MPEG 2, layers II, III
    }};
    constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = kKbps[static_cast<std::size_t>(table)][static_cast<std::size_t>(bitrateIndex)] * 1000;
    const int rate = kRates[static_cast<std::size_t>(rateIndex)] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 3) {
        return static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    }
    const int perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<std::size_t>(perFrame * bitrate / rate + padding);
}

// An MP3 file without a tag starts with a frame header; one header could be
// chance, one where the first frame ends as well is not.
bool StartsWithMpegFrames(std::span<const std::uint8_t> head)
{
    const std::size_t length = MpegFrameLength(head);
    return length != 0 && length < head.size() && MpegFrameLength(head.subspan(length)) != 0;
}

}  // namespace

OtherData OtherDataIn(std::span<const std::uint8_t> head)
{
    const bool riff = StartsWith(head, 0, "RIFF") || StartsWith(head, 0, "RIFX") || StartsWith(head, 0, "RF64");
    if (riff && StartsWith(head, 8, "WAVE")) {
        return {"a WAV file"};
    }
    if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC"))) {
        return {"an AIFF file"};
    }
    if (StartsWith(head, 0, "fLaC")) {
        return {"a FLAC file"};
    }
    if (StartsWith(head, 0, "OggS")) {
        return {"an Ogg file"};
    }
    if (StartsWith(head, 0, "ID3") || StartsWithMpegFrames(head)) {
        return {"an MP3 file"};
    }
    return {};
}

}  // namespace tonvelk
