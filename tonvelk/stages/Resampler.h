#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tonvelk {

// Changes the sample rate of mono float audio with libsoxr at its high-quality
// setting. Its output lines up with its input: neither shifted nor cut, and
// n input samples give round(n * outputRate / inputRate) output samples in
// all. Output goes to `emit` in pieces of at most one block.
class Resampler {
public:
    using Emit = std::function<void(std::span<const float>)>;

    Resampler(double inputRate, double outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    void Process(std::span<const float> in, const Emit& emit);
    // Gives what the filter still holds, once the input has ended.
    void Drain(const Emit& emit);

private:
    // Passes on `count` samples of out_, but never beyond the length the
    // input so far calls for.
    void EmitUpTo(std::size_t count, std::uint64_t allowed, const Emit& emit);
    std::uint64_t OutputLengthFor(std::uint64_t inputSamples) const;

    void* soxr_ = nullptr;  // soxr_t
    double ratio_;
    std::uint64_t inputSamples_ = 0;
    std::uint64_t outputSamples_ = 0;
    std::vector<float> out_;
};

}  // namespace tonvelk
