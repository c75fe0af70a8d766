#include "conversion/SummarizingStage.h"

namespace tonvelk {

void SummarizingStage::Write(std::span<const std::int16_t> samples)
{
    // Summed exactly in integers a block at a time (a 64-bit sum holds 2^33
    // squares of at most 2^30), then in floating point, which no length
    // overflows.
    std::int64_t energy = 0;
    for (const std::int16_t s : samples) {
        energy += static_cast<std::int32_t>(s) * s;
    }
    summary_.signalEnergy += static_cast<double>(energy);
    summary_.samples += samples.size();
    encoder_.Write(samples);
}

void SummarizingStage::Finish()
{
    encoder_.Finish();
    summary_.squaredError = encoder_.SquaredError();
    summary_.weightedNoise = encoder_.WeightedNoise();
}

}  // namespace tonvelk
