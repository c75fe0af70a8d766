#pragma once

// Encoding a whole signal with one of the converter's encoders: shared by the
// codec tests, the fuzzers and the benchmarks.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tonvelk::fixtures {

// Feeds all of `samples` to `encoder` in blocks of `blockSize` (by default
// one block), each into a buffer of exactly the size the encoder asks for, so
// that writing past it is caught under ASan, then finishes the stream.
// Returns every byte written.
template <typename Encoder>
std::vector<std::uint8_t> EncodeAll(Encoder& encoder, std::span<const std::int16_t> samples,
                                    std::size_t blockSize = std::numeric_limits<std::size_t>::max())
{
    std::vector<std::uint8_t> out;
    const auto append = [&out](const std::vector<std::uint8_t>& block, std::size_t count) {
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    };
    for (std::size_t at = 0; at < samples.size(); at += blockSize) {
        const auto part = samples.subspan(at, std::min(blockSize, samples.size() - at));
        std::vector<std::uint8_t> block(Encoder::MaxEncodedSize(part.size()));
        append(block, encoder.Encode(part, block));
    }
    std::vector<std::uint8_t> last(Encoder::MaxEncodedSize(0));
    append(last, encoder.Finish(last));
    return out;
}

}  // namespace tonvelk::fixtures
