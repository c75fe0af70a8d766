#include "stages/SignalScan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tonvelk {

SignalScan::SignalScan(float silence, bool loudness) : silence_(silence)
{
    if (loudness) {
        loudness_.emplace();
    }
}

void SignalScan::Add(std::span<const float> samples)
{
    if (loudness_) {
        loudness_->Add(samples);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float magnitude = std::abs(samples[i]);
        peak_ = std::max(peak_, magnitude);
        if (magnitude >= silence_) {
            Heard(samples_ + i);
        }
    }
    samples_ += samples.size();
}

void SignalScan::Add(std::span<const std::int16_t> samples)
{
    if (loudness_) {
        loudness_->Add(samples);
    }
    // The same test as for floats, in whole steps: the first step at or
    // above the silence (kSilenceSteps for kSilence).
    const auto silenceSteps = static_cast<int>(std::ceil(static_cast<double>(silence_) * kFullScale));
    int loudest = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int magnitude = std::abs(static_cast<int>(samples[i]));
        loudest = std::max(loudest, magnitude);
        if (magnitude >= silenceSteps) {
            Heard(samples_ + i);
        }
    }
    peak_ = std::max(peak_, static_cast<float>(loudest) / kFullScale);
    samples_ += samples.size();
}

void SignalScan::Heard(std::uint64_t at)
{
    if (!sound_) {
        sound_ = SampleRange{at, at + 1};
    }
    sound_->end = at + 1;
}

std::optional<SampleRange> SignalScan::Sound() const
{
    return sound_;
}

}  // namespace tonvelk
