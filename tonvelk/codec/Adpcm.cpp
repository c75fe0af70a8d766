#include "codec/Adpcm.h"

#include <cassert>

namespace tonvelk {

std::size_t AdpcmEncoder::Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out)
{
    assert(out.size() >= MaxEncodedSize(samples.size()));
    // The state lives in a local while the loop runs: stores through `out` may
    // alias any object, which would otherwise force it through memory on every
    // sample, right on the loop's critical path.
    AdpcmState state = state_;
    // The error is added up beside the encoding: it reads the predictor the
    // decoder will play but feeds nothing back, so it stays off the chain
    // from one sample to the next.
    std::uint64_t squaredError = 0;
    const auto encode = [&state, &squaredError](std::int16_t sample) {
        const std::uint8_t code = EncodeSample(state, sample);
        const std::int64_t error = sample - state.predictor;
        squaredError += static_cast<std::uint64_t>(error * error);
        return code;
    };
    std::size_t written = 0;
    std::size_t i = 0;
    if (hasPending_ && !samples.empty()) {
        out[written++] = PackCodes(pending_, encode(samples[0]));
        hasPending_ = false;
        i = 1;
    }
    for (; i + 1 < samples.size(); i += 2) {
        const std::uint8_t low = encode(samples[i]);
        const std::uint8_t high = encode(samples[i + 1]);
        out[written++] = PackCodes(low, high);
    }
    if (i < samples.size()) {
        pending_ = encode(samples[i]);
        hasPending_ = true;
    }
    squaredError_ += squaredError;
    state_ = state;
    return written;
}

std::size_t AdpcmEncoder::Finish(std::span<std::uint8_t> out)
{
    if (!hasPending_) {
        return 0;
    }
    assert(!out.empty());
    out[0] = pending_;
    hasPending_ = false;
    return 1;
}

void AdpcmDecoder::Decode(std::span<const std::uint8_t> bytes, std::span<std::int16_t> out)
{
    assert(out.size() >= 2 * bytes.size());
    AdpcmState state = state_;  // kept out of memory in the loop, as in the encoder
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = DecodeNibble(state, bytes[i]);
        out[2 * i + 1] = DecodeNibble(state, static_cast<std::uint8_t>(bytes[i] >> 4));
    }
    state_ = state;
}

}  // namespace tonvelk
