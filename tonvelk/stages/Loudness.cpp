#include "stages/Loudness.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <new>

namespace tonvelk {
namespace {

// libebur128 reports only allocation failures once its state exists.
void Check(int error)
{
    if (error == EBUR128_ERROR_NOMEM) {
        throw std::bad_alloc();
    }
}

}  // namespace

struct LoudnessMeter::State {
    State() : st(ebur128_init(1, kDeviceRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK))
    {
        if (st == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~State() { ebur128_destroy(&st); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ebur128_state* st;
};

// EBU R128's gating block: 400 ms.
constexpr std::size_t kBlock = static_cast<std::size_t>(kDeviceRate * 4 / 10);

LoudnessMeter::LoudnessMeter() : state_(std::make_unique<State>()) {}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::Add(std::span<const float> samples)
{
    Check(ebur128_add_frames_float(state_->st, samples.data(), samples.size()));
    if (samples_ < kBlock) {
        start_.insert(start_.end(), samples.begin(), samples.begin() + std::min(samples.size(), kBlock - start_.size()));
    }
    samples_ += samples.size();
}

void LoudnessMeter::Add(std::span<const std::int16_t> samples)
{
    Check(ebur128_add_frames_short(state_->st, samples.data(), samples.size()));
    for (std::size_t i = 0; i < samples.size() && start_.size() < kBlock; ++i) {
        start_.push_back(static_cast<float>(samples[i]) / 32768.0f);
    }
    samples_ += samples.size();
}

std::optional<double> LoudnessMeter::IntegratedLufs() const
{
    if (samples_ == 0) {
        return std::nullopt;
    }
    double lufs = 0.0;
    if (samples_ < kBlock) {
        State repeated;
        for (std::size_t done = 0; done < kBlock; done += start_.size()) {
            Check(ebur128_add_frames_float(repeated.st, start_.data(), start_.size()));
        }
        Check(ebur128_loudness_global(repeated.st, &lufs));
    } else {
        Check(ebur128_loudness_global(state_->st, &lufs));
    }
    // -inf (HUGE_VAL negated) when no block passes the gates.
    if (!std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

double LoudnessMeter::TruePeak() const
{
    double peak = 0.0;
    Check(ebur128_true_peak(state_->st, 0, &peak));
    return peak;
}

double ToDecibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

}  // namespace tonvelk
