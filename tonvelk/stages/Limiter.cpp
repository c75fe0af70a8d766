#include "stages/Limiter.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <cmath>

namespace tonvelk {

Limiter::Limiter(LimiterSetting setting)
    : ceiling_(setting.ceiling),
      release_(static_cast<float>(1.0 - std::exp(-1000.0 / (setting.releaseMs * kDeviceRate)))),
      delayed_(kLimiterLookAhead),
      recovering_(kLimiterLookAhead, 1.0f),
      held_(kLimiterLookAhead, 1.0f)
{
}

// Each sample's need (the gain that brings it to the ceiling) goes into a
// gain that drops at once and recovers exponentially, never above a need;
// that gain's lowest over the look-ahead is held, and the held values are
// averaged over as many samples again. A sample leaves kLimiterLookAhead - 1
// samples after it came, when every held value in the average has seen its
// need: its gain is at most that need, so no sample passes the ceiling, and
// the average turns the drop into a ramp.
void Limiter::Push(float sample)
{
    const std::size_t previous = (at_ + kLimiterLookAhead - 1) % kLimiterLookAhead;
    const float magnitude = std::abs(sample);
    const float need = magnitude > ceiling_ ? ceiling_ / magnitude : 1.0f;
    const float last = recovering_[previous];
    delayed_[at_] = sample;
    // Within 0.001 dB of 1 it is 1: the exponential would only creep towards it.
    const float recovered = last + (1.0f - last) * release_;
    recovering_[at_] = std::min(need, recovered > 1.0f - 1e-4f ? 1.0f : recovered);
    held_[at_] = *std::min_element(recovering_.begin(), recovering_.end());
    at_ = (at_ + 1) % kLimiterLookAhead;
    if (++taken_ < kLimiterLookAhead) {
        return;  // the first sample is not due yet
    }
    float sum = 0.0f;
    for (const float h : held_) {
        sum += h;
    }
    const float gain = sum / static_cast<float>(kLimiterLookAhead);
    lowest_ = std::min(lowest_, gain);
    // The clamp only takes up the sum's rounding, a step of a float at most.
    out_.push_back(std::clamp(delayed_[at_] * gain, -ceiling_, ceiling_));
}

std::span<const float> Limiter::Process(std::span<const float> samples)
{
    out_.clear();
    for (const float s : samples) {
        Push(s);
    }
    return out_;
}

std::span<const float> Limiter::Drain()
{
    out_.clear();
    for (std::size_t i = 1; i < kLimiterLookAhead; ++i) {
        Push(0.0f);
    }
    return out_;
}

}  // namespace tonvelk
