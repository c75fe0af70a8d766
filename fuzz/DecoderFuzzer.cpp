// Decodes arbitrary bytes as 4-bit ADPCM, then checks the round trip the
// converter promises: audio that came out of the encoder decodes and
// re-encodes to the very same bytes.

#include "Adpcm.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> out(tonvelk::AdpcmEncoder::MaxEncodedSize(samples.size()));
    tonvelk::AdpcmEncoder encoder;
    std::size_t n = encoder.Encode(samples, out);
    n += encoder.Finish(std::span(out).subspan(n));
    out.resize(n);
    return out;
}

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples(2 * bytes.size());
    tonvelk::AdpcmDecoder decoder;
    decoder.Decode(bytes, samples);
    return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    // Arbitrary codes can drive the prediction into its limits, where a decoded
    // sample no longer re-encodes to the same code; encoder output never does.
    const std::vector<std::uint8_t> encoded = Encode(Decode(input));
    if (encoded.size() != input.size() || Encode(Decode(encoded)) != encoded) {
        std::abort();
    }
    return 0;
}
