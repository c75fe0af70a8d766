/*
 * Turns decibels, peaks and loudness into linear factors, and applies one such factor to blocks of
 * samples. The loudness factor is the smaller of what the target asks for and what the true peak
 * allows.
 */
#include "stages/Level.h"

#include "common/Decibels.h"
#include "common/FromPcm16.h"
#include "stages/Blocks.h"
#include "stages/ToPcm16.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace tonvelk {

float GainFactor(double decibels)
{
    return static_cast<float>(DbToFactor(std::clamp(decibels, -kMaxLevelDb, kMaxLevelDb)));
}

float NormalizingFactor(float peak)
{
    if (peak <= 0.0f) {
        return 1.0f;
    }
    // A tiny peak can make the quotient overflow to infinity; the minimum then gives the cap.
    return std::min(static_cast<float>(DbToFactor(kNormalPeakDb) / peak), GainFactor(kMaxLevelDb));
}

float LoudnessFactor(std::optional<double> lufs, double target, double truePeak)
{
    if (!lufs) {
        return 1.0f;
    }
    return std::min(GainFactor(target - *lufs), LimitedPeakFactor(truePeak));
}

float LimitedPeakFactor(double truePeak)
{
    // Shrinking the peak first gives a factor that lands the real one kMaxLimitingDb above
    // kNormalPeakDb.
    return NormalizingFactor(static_cast<float>(truePeak * DbToFactor(-kMaxLimitingDb)));
}

Level::Level(float factor) : factor_(factor), scaled_(kBlockSamples)
{
}

std::span<const float> Level::Apply(std::span<const float> samples)
{
    assert(samples.size() <= scaled_.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        scaled_[i] = samples[i] * factor_;
    }
    return std::span<const float>(scaled_).first(samples.size());
}

void Level::Apply(std::span<std::int16_t> samples)
{
    assert(samples.size() <= scaled_.size());
    // Both steps scale by a power of two or by the factor alone, so this is
    // bit for bit the one product x * factor / 32768.
    FromPcm16(samples, scaled_);
    // Apply reads and writes scaled_ here, which works because each index is read before it is
    // overwritten.
    ToPcm16(Apply(std::span<const float>(scaled_).first(samples.size())), samples);
}

}  // namespace tonvelk
