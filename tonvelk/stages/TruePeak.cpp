#include "stages/TruePeak.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tonvelk {
namespace {

constexpr std::size_t kPhases = 24;  // 8000 Hz to 192 kHz
constexpr std::size_t kTaps = 48;    // per phase: 6 ms of the 8000 Hz signal
// Positions looked at together, so that a stretch that cannot reach the peak
// found so far is passed over after one look at its samples.
constexpr std::size_t kStretch = 16;

// The interpolator, tap by tap: coefficient[k][p] weighs the sample k back
// for the point p / kPhases of a sample before the filter's middle.
struct Interpolator {
    std::array<std::array<float, kPhases>, kTaps> coefficient{};
    // The most any phase can give of samples no louder than 1.
    float gain = 0.0f;
};

// The zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// A sinc cut off at the 8000 Hz signal's 4 kHz under a Kaiser window
// (beta 9: the stop band some 90 dB down). Its middle falls on a sample, so
// phase 0 gives the samples themselves; each phase passes DC whole.
Interpolator Designed()
{
    constexpr double kBeta = 9.0;
    constexpr double length = kPhases * kTaps;
    Interpolator filter;
    for (std::size_t p = 0; p < kPhases; ++p) {
        double sum = 0.0;
        for (std::size_t k = 0; k < kTaps; ++k) {
            const double j = static_cast<double>(p + k * kPhases);
            const double t = (j - length / 2.0) / kPhases;  // in samples from the middle
            const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = 2.0 * j / length - 1.0;
            const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
            filter.coefficient[k][p] = static_cast<float>(sinc * window);
            sum += sinc * window;
        }
        float magnitude = 0.0f;
        for (std::size_t k = 0; k < kTaps; ++k) {
            filter.coefficient[k][p] = static_cast<float>(filter.coefficient[k][p] / sum);
            magnitude += std::abs(filter.coefficient[k][p]);
        }
        filter.gain = std::max(filter.gain, magnitude);
    }
    return filter;
}

const Interpolator& TheInterpolator()
{
    static const Interpolator filter = Designed();
    return filter;
}

// The highest of `peak` and the interpolated points of each position of
// `line` from `from` on, each looking kTaps - 1 samples back.
float PeakOf(std::span<const float> line, std::size_t from, float peak)
{
    const Interpolator& filter = TheInterpolator();
    for (std::size_t start = from; start < line.size(); start += kStretch) {
        const std::size_t end = std::min(line.size(), start + kStretch);
        float loudest = 0.0f;
        for (std::size_t i = start + 1 - kTaps; i < end; ++i) {
            loudest = std::max(loudest, std::abs(line[i]));
        }
        if (loudest * filter.gain <= peak) {
            continue;  // nothing here can pass the peak found so far
        }
        for (std::size_t i = start; i < end; ++i) {
            std::array<float, kPhases> point{};
            for (std::size_t k = 0; k < kTaps; ++k) {
                const float x = line[i - k];
                for (std::size_t p = 0; p < kPhases; ++p) {
                    point[p] += filter.coefficient[k][p] * x;
                }
            }
            for (const float v : point) {
                peak = std::max(peak, std::abs(v));
            }
        }
    }
    return peak;
}

}  // namespace

TruePeakMeter::TruePeakMeter() : line_(kTaps - 1, 0.0f) {}

void TruePeakMeter::Add(std::span<const float> samples)
{
    line_.insert(line_.end(), samples.begin(), samples.end());
    Run();
}

void TruePeakMeter::Add(std::span<const std::int16_t> samples)
{
    line_.reserve(line_.size() + samples.size());
    for (const std::int16_t s : samples) {
        line_.push_back(static_cast<float>(s) / kFullScale);
    }
    Run();
}

void TruePeakMeter::Run()
{
    for (std::size_t i = kTaps - 1; i < line_.size(); ++i) {
        peak_ = std::max(peak_, std::abs(line_[i]));
    }
    peak_ = PeakOf(line_, kTaps - 1, peak_);
    line_.erase(line_.begin(), line_.end() - (kTaps - 1));
}

double TruePeakMeter::Peak() const
{
    std::vector<float> tail(line_);
    tail.resize(line_.size() + kTaps - 1, 0.0f);
    return PeakOf(tail, kTaps - 1, peak_);
}

}  // namespace tonvelk
