/*
 * Decodes encoded bytes as they arrive and tracks the largest sample magnitude, feeding a loudness
 * meter alongside when there is one. Bytes must come in stream order, as one decoder runs through
 * all calls.
 */
#include "stages/PlayedPeak.h"

#include <algorithm>
#include <cstdlib>

namespace tonvelk {

PlayedPeak::PlayedPeak(bool truePeak)
{
    if (truePeak) {
        meter_.emplace();
    }
}

void PlayedPeak::Take(std::span<const std::uint8_t> bytes)
{
    decoded_.resize(2 * bytes.size());
    decoder_.Decode(bytes, decoded_);
    for (const std::int16_t s : decoded_) {
        // Widened to int first, since -32768 has no positive 16-bit counterpart.
        peak_ = std::max(peak_, std::abs(static_cast<int>(s)));
    }
    if (meter_) {
        meter_->Add(decoded_);
    }
}

double PlayedPeak::Peak() const
{
    const double samplePeak = peak_ / 32768.0;
    return meter_ ? std::max(samplePeak, meter_->TruePeak()) : samplePeak;
}

}  // namespace tonvelk

namespace tonvelk {

std::optional<double> PlayedPeak::Lufs() const
{
    return meter_ ? meter_->IntegratedLufs() : std::nullopt;
}

}  // namespace tonvelk
