#pragma once

#include "codec/NoiseWeighting.h"
#include "stages/Blocks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// Where encoded bytes go: the output file for the program, a counter for the
// fuzzers.
using ByteWriter = std::function<void(std::span<const std::uint8_t>)>;

// The last stage of every chain: takes 16-bit mono 8000 Hz samples in blocks
// of any length, encodes them, and hands the bytes to a ByteWriter.
class EncodingStage {
public:
    virtual ~EncodingStage() = default;
    virtual void Write(std::span<const std::int16_t> samples) = 0;
    // Encodes what the encoder still holds; called once, after the last Write.
    virtual void Finish() = 0;
    // After Finish: the sum over all samples of (sample - decoded sample)²,
    // what the decoder will play against what came in.
    virtual std::uint64_t SquaredError() const = 0;
    // After Finish: the error weighted as shaped noise weighs it (see
    // SearchEncoder::WeightedNoise); none from the nearest code, which does
    // not analyse the sound.
    virtual std::optional<double> WeightedNoise() const { return std::nullopt; }
};

// An EncodingStage around any encoder shaped like AdpcmEncoder:
// Encode(samples, out) and Finish(out) return the bytes written to `out`,
// MaxEncodedSize(n) bounds what n samples can give, and SquaredError() is
// the error of what it wrote.
template <class Encoder> class EncodingStageFor final : public EncodingStage {
public:
    explicit EncodingStageFor(ByteWriter write, Encoder encoder = Encoder())
        : encoder_(std::move(encoder)), write_(std::move(write))
    {
    }

    void Write(std::span<const std::int16_t> samples) override
    {
        while (!samples.empty()) {
            const auto block = samples.first(std::min(samples.size(), kBlockSamples));
            write_(std::span(bytes_).first(encoder_.Encode(block, bytes_)));
            samples = samples.subspan(block.size());
        }
    }

    void Finish() override { write_(std::span(bytes_).first(encoder_.Finish(bytes_))); }
    std::uint64_t SquaredError() const override { return encoder_.SquaredError(); }
    std::optional<double> WeightedNoise() const override
    {
        if constexpr (requires { encoder_.WeightedNoise(); }) {
            return encoder_.WeightedNoise();
        }
        return std::nullopt;
    }

private:
    Encoder encoder_;
    ByteWriter write_;
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(Encoder::MaxEncodedSize(kBlockSamples));
};

}  // namespace tonvelk
