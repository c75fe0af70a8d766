#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <span>

namespace tonvelk {

// Reads the 16-bit mono 8000 Hz samples of a RIFF WAVE file. The constructor
// walks the chunks up to `data` and refuses anything else with a
// ConversionError that names the problem; then ReadSamples streams the audio
// in blocks of the caller's size.
class WavReader {
public:
    explicit WavReader(ByteSource& source);

    std::uint64_t SampleCount() const { return sampleCount_; }
    // Whether the data chunk claims more bytes than the file holds; the reader
    // then takes the whole samples that are there.
    bool IsTrimmed() const { return claimedDataSize_ > availableDataSize_; }
    std::uint64_t ClaimedDataSize() const { return claimedDataSize_; }
    std::uint64_t AvailableDataSize() const { return availableDataSize_; }

    // Fills `out` with the next samples; returns how many, 0 at the end.
    std::size_t ReadSamples(std::span<std::int16_t> out);

private:
    void ReadHeader();
    void CheckFormat(std::span<const std::uint8_t> chunk);

    ByteSource& source_;
    std::uint64_t sampleCount_ = 0;
    std::uint64_t samplesLeft_ = 0;
    std::uint64_t claimedDataSize_ = 0;
    std::uint64_t availableDataSize_ = 0;
};

}  // namespace tonvelk
