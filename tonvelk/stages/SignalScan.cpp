/*
 * Measures a signal block by block, without keeping its samples. Both Add overloads feed the
 * loudness meter if there is one, raise the peak, and widen the range of sound at or above the
 * silence. With steps in use they also note where each step of magnitude occurs, from which
 * SoundAbove can answer for a silence chosen after the read. Positions count from the start of the
 * signal, so samples_ moves on only once a block is placed.
 */
#include "stages/SignalScan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace tonvelk {
namespace {

// The steps of magnitude are the top bits of a float (its exponent and six
// bits of mantissa, 1/64 of an octave), from 2^-40 (-240 dBFS, far below
// any threshold a peak and --trim=peak-DB give) to 2^8, which takes all above.
constexpr int kStepShift = 17;
constexpr std::uint32_t kLowestStep = std::bit_cast<std::uint32_t>(0x1p-40f) >> kStepShift;
constexpr std::uint32_t kHighestStep = std::bit_cast<std::uint32_t>(0x1p8f) >> kStepShift;
// 2^-40 falls on 5568 and 2^8 on 8640, which makes 3073 steps.
constexpr std::size_t kSteps = kHighestStep - kLowestStep + 1;
static_assert(kLevelStepDb > 6.0206 / 64 && kLevelStepDb < 6.0206 / 64 + 0.002);

// The step of a magnitude, or kSteps for one below the lowest.
std::size_t StepOf(float magnitude)
{
    // The bits of non-negative floats sort as their values do, so a louder sample never gets a
    // lower step: 0.5 gives 2496 and 1.0 gives 2560.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude) >> kStepShift;
    if (bits < kLowestStep) {
        return kSteps;
    }
    return std::min(bits, kHighestStep) - kLowestStep;
}

// First after last marks a step as empty; {0, 0} would mean heard once, at position 0.
constexpr SampleRange kNeverHeard{1, 0};

}  // namespace

SignalScan::SignalScan(float silence, Metering metering, bool otherSilences)
    : silence_(silence), steps_(otherSilences ? kSteps : 0, kNeverHeard)
{
    if (metering != Metering::None) {
        // The second test relies on the order of the enumerators: Range brings the true peak too.
        loudness_.emplace(metering == Metering::Range, metering >= Metering::TruePeak);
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
    PlaceAll(samples);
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
        // Widened first, since the magnitude of -32768 does not fit 16 bits.
        const int magnitude = std::abs(static_cast<int>(samples[i]));
        loudest = std::max(loudest, magnitude);
        if (magnitude >= silenceSteps) {
            Heard(samples_ + i);
        }
    }
    PlaceAll(samples);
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

template <typename Sample> void SignalScan::PlaceAll(std::span<const Sample> samples)
{
    if (steps_.empty()) {
        return;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if constexpr (std::is_same_v<Sample, float>) {
            Place(std::abs(samples[i]), samples_ + i);
        } else {
            Place(static_cast<float>(std::abs(static_cast<int>(samples[i]))) / kFullScale, samples_ + i);
        }
    }
}

void SignalScan::Place(float magnitude, std::uint64_t at)
{
    const std::size_t step = StepOf(magnitude);
    if (step == kSteps) {
        return;
    }
    SampleRange& heard = steps_[step];
    if (heard.begin > heard.end) {
        heard.begin = at;
    }
    // Inclusive here, unlike sound_; positions only rise, so the latest is the last.
    heard.end = at;
}

std::optional<SampleRange> SignalScan::Sound() const
{
    return sound_;
}

std::optional<SampleRange> SignalScan::SoundAbove(float silence) const
{
    if (silence == silence_ || steps_.empty()) {
        return sound_;
    }
    std::optional<SampleRange> sound;
    const std::size_t lowest = silence > 0.0f ? StepOf(silence) : 0;
    // A silence below the lowest step takes in every step.
    for (std::size_t step = lowest == kSteps ? 0 : lowest; step < kSteps; ++step) {
        const SampleRange heard = steps_[step];
        if (heard.begin > heard.end) {
            continue;
        }
        // Adding 1 turns the inclusive last position into the open end of a SampleRange.
        sound = sound ? SampleRange{std::min(sound->begin, heard.begin), std::max(sound->end, heard.end + 1)}
                      : SampleRange{heard.begin, heard.end + 1};
    }
    return sound;
}

}  // namespace tonvelk
