// Decodes arbitrary bytes as 4-bit ADPCM, then checks the round trip the
// converter promises: audio that came out of the encoder decodes and
// re-encodes to the very same bytes.

#include "codec/Adpcm.h"
#include "support/Decoding.h"
#include "support/Encoding.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& samples)
{
    tonvelk::AdpcmEncoder encoder;
    return tonvelk::fixtures::EncodeAll(encoder, samples);
}

using tonvelk::fixtures::DecodeAdpcm;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    // Arbitrary codes can drive the prediction into its limits, where a decoded
    // sample no longer re-encodes to the same code; encoder output never does.
    const std::vector<std::uint8_t> encoded = Encode(DecodeAdpcm(input));
    if (encoded.size() != input.size() || Encode(DecodeAdpcm(encoded)) != encoded) {
        std::abort();
    }
    return 0;
}
