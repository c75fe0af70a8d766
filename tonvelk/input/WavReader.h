#pragma once

#include "input/ByteSource.h"

#include <cstdint>
#include <span>
#include <string>

namespace tonvelk {

// Reads the 16-bit mono 8000 Hz samples of a RIFF WAVE file. The constructor
// walks the chunks up to `data` and refuses a damaged file with a
// ConversionError that names the problem; then ReadSamples streams the audio
// in blocks of the caller's size.
class WavReader {
public:
    enum class Formats {
        OnlyExact,  // refuse every format but 16-bit mono 8000 Hz PCM
        Any,  // take any format; HasExactFormat() tells whether ReadSamples can stream it
    };

    explicit WavReader(ByteSource& source, Formats formats = Formats::OnlyExact);

    // Whether the audio is 16-bit mono 8000 Hz PCM, the one format ReadSamples
    // streams. Always true with Formats::OnlyExact.
    bool HasExactFormat() const { return formatDescription_.empty(); }
    // What the format is when it is not the exact one, in words: "format tag
    // 0x0003, IEEE float", "44100 Hz stereo 24-bit PCM", ...
    const std::string& FormatDescription() const { return formatDescription_; }

    // The samples of the exact format; the other counts hold for any format.
    std::uint64_t SampleCount() const { return sampleCount_; }
    std::uint64_t SamplesRead() const { return sampleCount_ - samplesLeft_; }
    // Whether the data chunk claims more bytes than the file holds; the reader
    // then takes the whole samples that are there. A size a stream's writer
    // left unknown (all ones, 0, sox's 0x7FFFF000) claims what is there.
    bool IsTrimmed() const { return claimedDataSize_ > availableDataSize_; }
    std::uint64_t ClaimedDataSize() const { return claimedDataSize_; }
    // Where the data chunk's size field is, when the header left it unknown
    // and the data runs to the end (from a stream only); 0 otherwise.
    std::uint64_t UnknownSizeAt() const { return unknownSizeAt_; }
    std::uint64_t AvailableDataSize() const { return availableDataSize_; }

    // Fills `out` with the next samples; returns how many, 0 at the end.
    std::size_t ReadSamples(std::span<std::int16_t> out);

private:
    void ReadHeader();
    void CheckFormat(std::span<const std::uint8_t> chunk);

    ByteSource& source_;
    Formats formats_;
    std::string formatDescription_;  // empty for the exact format
    std::uint64_t sampleCount_ = 0;
    std::uint64_t samplesLeft_ = 0;
    std::uint16_t blockAlign_ = 0;
    std::uint64_t claimedDataSize_ = 0;
    std::uint64_t unknownSizeAt_ = 0;
    std::uint64_t availableDataSize_ = 0;
};

}  // namespace tonvelk
