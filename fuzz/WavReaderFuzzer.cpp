// Feeds arbitrary bytes to the WAV reader as a file's contents, and encodes
// whatever it accepts. Refusals are expected; crashes, leaks, undefined
// behaviour and inconsistent counts are not.

#include "common/ConversionError.h"
#include "codec/Adpcm.h"
#include "input/ByteSource.h"
#include "input/WavReader.h"

#include <array>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tonvelk::MemorySource source(std::span(data, size));
    try {
        tonvelk::WavReader reader(source);
        if (reader.SampleCount() * 2 > size || reader.AvailableDataSize() > reader.ClaimedDataSize()) {
            std::abort();
        }
        std::array<std::int16_t, 333> samples{};  // odd, so blocks end mid-byte
        std::array<std::uint8_t, tonvelk::AdpcmEncoder::MaxEncodedSize(samples.size())> bytes{};
        tonvelk::AdpcmEncoder encoder;
        std::uint64_t read = 0;
        std::uint64_t written = 0;
        while (const std::size_t n = reader.ReadSamples(samples)) {
            read += n;
            written += encoder.Encode(std::span(samples).first(n), bytes);
        }
        written += encoder.Finish(bytes);
        if (read != reader.SampleCount() || written != (read + 1) / 2) {
            std::abort();
        }
    } catch (const tonvelk::ConversionError&) {
    }
    return 0;
}
