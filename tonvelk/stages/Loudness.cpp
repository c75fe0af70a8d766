#include "stages/Loudness.h"

#include "common/SoundLevels.h"
#include "stages/Level.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <new>
#include <type_traits>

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
    // The momentary loudness (the last 400 ms): libebur128 keeps no block
    // list for it, unlike for its own integrated loudness.
    explicit State(int mode = EBUR128_MODE_M) : st(ebur128_init(1, kDeviceRate, mode))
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

namespace {

// EBU R128's gating block, 400 ms, and its step, 100 ms.
constexpr std::size_t kBlock = static_cast<std::size_t>(kDeviceRate * 4 / 10);
constexpr std::size_t kStep = kBlock / 4;

// The gates: the absolute one, and the relative one below the loudness of
// what passed the first.
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;

// The loudness of the blocks kept apart, in hundredths of an LU: from what a
// gain of kMaxLevelDb brings to the absolute gate, up to well past full scale.
constexpr double kLowestLufs = kAbsoluteGateLufs - kMaxLevelDb;
constexpr double kHighestLufs = 30.0;
constexpr double kBinsPerLu = 100.0;
constexpr auto kBins = static_cast<std::size_t>((kHighestLufs - kLowestLufs) * kBinsPerLu);

double LufsOf(double energy)
{
    return 10.0 * std::log10(energy) - 0.691;
}

double EnergyOf(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

// The bin of a loudness, the lowest and the highest taking all beyond.
std::size_t BinOf(double lufs)
{
    const double bin = std::floor((lufs - kLowestLufs) * kBinsPerLu);
    return static_cast<std::size_t>(std::clamp(bin, 0.0, static_cast<double>(kBins - 1)));
}

}  // namespace

LoudnessMeter::LoudnessMeter(bool range, bool truePeak)
    : state_(
          std::make_unique<State>(range ? EBUR128_MODE_M | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM : EBUR128_MODE_M)),
      range_(range),
      bins_(kBins)
{
    if (truePeak) {
        truePeak_.emplace();
    }
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::Add(std::span<const float> samples)
{
    if (samples_ < kBlock) {
        const std::span<const float> first = samples.first(std::min(samples.size(), kBlock - start_.size()));
        start_.insert(start_.end(), first.begin(), first.end());
    }
    AddInSteps(samples);
    if (truePeak_) {
        truePeak_->Add(samples);
    }
}

void LoudnessMeter::Add(std::span<const std::int16_t> samples)
{
    for (std::size_t i = 0; i < samples.size() && start_.size() < kBlock; ++i) {
        start_.push_back(static_cast<float>(samples[i]) / 32768.0f);
    }
    AddInSteps(samples);
    if (truePeak_) {
        truePeak_->Add(samples);
    }
}

// Hands libebur128 the samples up to each 100 ms step, where a block ends.
template <typename Sample> void LoudnessMeter::AddInSteps(std::span<const Sample> samples)
{
    while (!samples.empty()) {
        const std::size_t part = std::min<std::size_t>(samples.size(), kStep - samples_ % kStep);
        if constexpr (std::is_same_v<Sample, float>) {
            Check(ebur128_add_frames_float(state_->st, samples.data(), part));
        } else {
            Check(ebur128_add_frames_short(state_->st, samples.data(), part));
        }
        samples_ += part;
        samples = samples.subspan(part);
        if (samples_ % kStep == 0 && samples_ >= kBlock) {
            TakeBlock();
        }
    }
}

// The 400 ms just ended, as libebur128's own integrated loudness takes it.
void LoudnessMeter::TakeBlock()
{
    double lufs = 0.0;
    Check(ebur128_loudness_momentary(state_->st, &lufs));
    if (!std::isfinite(lufs) || lufs < kLowestLufs) {
        return;  // below every gate any gain could bring it to
    }
    Bin& bin = bins_[BinOf(lufs)];
    ++bin.blocks;
    bin.energy += EnergyOf(lufs);
}

std::optional<double> LoudnessMeter::GatedLufs(double gateLufs) const
{
    const auto loudnessFrom = [this](std::size_t first) -> std::optional<double> {
        std::uint64_t blocks = 0;
        double energy = 0.0;
        for (std::size_t i = first; i < bins_.size(); ++i) {
            blocks += bins_[i].blocks;
            energy += bins_[i].energy;
        }
        if (blocks == 0) {
            return std::nullopt;
        }
        return LufsOf(energy / static_cast<double>(blocks));
    };
    const std::size_t absolute = BinOf(gateLufs);
    const std::optional<double> passed = loudnessFrom(absolute);
    if (!passed) {
        return std::nullopt;
    }
    return loudnessFrom(std::max(absolute, BinOf(*passed + kRelativeGateLu)));
}

std::optional<double> LoudnessMeter::IntegratedLufs() const
{
    if (samples_ == 0) {
        return std::nullopt;
    }
    if (samples_ >= kBlock) {
        return GatedLufs(kAbsoluteGateLufs);
    }
    State repeated(EBUR128_MODE_I);
    for (std::size_t done = 0; done < kBlock; done += start_.size()) {
        Check(ebur128_add_frames_float(repeated.st, start_.data(), start_.size()));
    }
    double lufs = 0.0;
    Check(ebur128_loudness_global(repeated.st, &lufs));
    // -inf (HUGE_VAL negated) when no block passes the gates.
    if (!std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

std::optional<double> LoudnessMeter::IntegratedLufsAimingAt(double targetLufs) const
{
    std::optional<double> lufs = IntegratedLufs();
    if (!lufs || samples_ < kBlock) {
        return lufs;  // silence; or one block, which the gain takes past the gate
    }
    // The gain moves every block alike, so the gate at -70 LUFS after it is a
    // gate at -70 - gain before it. The quieter the gate, the more blocks
    // count and the quieter the loudness: the gain settles in a few steps.
    for (int step = 0; step < 20; ++step) {
        const double gain = std::clamp(targetLufs - *lufs, -kMaxLevelDb, kMaxLevelDb);
        const std::optional<double> next = GatedLufs(kAbsoluteGateLufs - gain);
        if (!next || std::abs(*next - *lufs) < 1e-9) {
            break;
        }
        lufs = next;
    }
    return lufs;
}

double LoudnessMeter::TruePeak() const
{
    return truePeak_ ? truePeak_->Peak() : 0.0;
}

std::optional<double> LoudnessMeter::RangeLu() const
{
    if (!range_) {
        return std::nullopt;
    }
    double range = 0.0;
    Check(ebur128_loudness_range(state_->st, &range));
    return std::isfinite(range) ? range : 0.0;
}

double ToDecibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

}  // namespace tonvelk
