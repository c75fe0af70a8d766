#include "stages/TruePeak.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tonvelk {
namespace {

// The half-band step, 8000 Hz to 16 kHz: each new point between two samples
// weighs kHalf samples on either side.
constexpr std::size_t kHalf = 64;
// The polyphase step, 16 kHz to 192 kHz.
constexpr std::size_t kPhases = 12;
constexpr std::size_t kTaps = 16;  // per phase
// Positions of the second step looked at together, so that a stretch that
// cannot reach the peak found so far is passed over after one look.
constexpr std::size_t kStretch = 16;

// The zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// A Kaiser window over [-1, 1].
double Kaiser(double r, double beta)
{
    return BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
}

double Sinc(double t)
{
    return t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
}

struct Filters {
    // The half-band step's weights, k samples from the new point's nearer
    // neighbour on either side (beta 10: the stop band some 100 dB down
    // from 4.2 kHz). The old samples stay as they are.
    std::array<float, kHalf> half{};
    // The polyphase step's, tap by tap: coefficient[k][p] weighs the sample
    // k back for the point p / kPhases of a sample before the middle (beta
    // 9, the images of the 16 kHz signal, from 12 kHz up, 90 dB down).
    std::array<std::array<float, kPhases>, kTaps> coefficient{};
    // The most any phase gives of samples no louder than 1.
    float gain = 0.0f;
};

Filters Designed()
{
    Filters f;
    double sum = 0.0;
    for (std::size_t k = 0; k < kHalf; ++k) {
        const double t = static_cast<double>(k) + 0.5;
        f.half[k] = static_cast<float>(Sinc(t) * Kaiser(t / kHalf, 10.0));
        sum += 2.0 * f.half[k];
    }
    for (float& w : f.half) {
        w = static_cast<float>(w / sum);  // DC passes whole
    }
    constexpr double length = kPhases * kTaps;
    for (std::size_t p = 0; p < kPhases; ++p) {
        double phaseSum = 0.0;
        std::array<double, kTaps> weights{};
        for (std::size_t k = 0; k < kTaps; ++k) {
            const double j = static_cast<double>(p + k * kPhases);
            weights[k] = Sinc((j - length / 2.0) / kPhases) * Kaiser(2.0 * j / length - 1.0, 9.0);
            phaseSum += weights[k];
        }
        float magnitude = 0.0f;
        for (std::size_t k = 0; k < kTaps; ++k) {
            f.coefficient[k][p] = static_cast<float>(weights[k] / phaseSum);
            magnitude += std::abs(f.coefficient[k][p]);
        }
        f.gain = std::max(f.gain, magnitude);
    }
    return f;
}

const Filters& TheFilters()
{
    static const Filters filters = Designed();
    return filters;
}

// The 8000 Hz samples of `line` doubled to 16 kHz onto `doubled`: for each
// sample with kHalf others after it, the sample and the point after it.
// Returns how many samples it took (the rest wait for the next). `between`
// is room for the new points, reused from block to block.
std::size_t Double(std::span<const float> line, std::vector<float>& doubled, std::vector<float>& between)
{
    if (line.size() < 2 * kHalf) {
        return 0;
    }
    const std::size_t count = line.size() + 1 - 2 * kHalf;
    const Filters& f = TheFilters();
    // Tap by tap over all the points, which the compiler vectorises.
    between.assign(count, 0.0f);
    for (std::size_t k = 0; k < kHalf; ++k) {
        const float w = f.half[k];
        const float* before = line.data() + kHalf - 1 - k;
        const float* after = line.data() + kHalf + k;
        for (std::size_t n = 0; n < count; ++n) {
            between[n] += w * (before[n] + after[n]);
        }
    }
    const std::size_t first = doubled.size();
    doubled.resize(first + 2 * count);
    for (std::size_t n = 0; n < count; ++n) {
        doubled[first + 2 * n] = line[kHalf - 1 + n];
        doubled[first + 2 * n + 1] = between[n];
    }
    return count;
}

// The highest of `peak` and the points of each position of the 16 kHz
// `line` from `from` on, each looking kTaps - 1 samples back.
float PeakOf(std::span<const float> line, std::size_t from, float peak)
{
    const Filters& f = TheFilters();
    for (std::size_t start = from; start < line.size(); start += kStretch) {
        const std::size_t end = std::min(line.size(), start + kStretch);
        float loudest = 0.0f;
        for (std::size_t i = start + 1 - kTaps; i < end; ++i) {
            loudest = std::max(loudest, std::abs(line[i]));
        }
        if (loudest * f.gain <= peak) {
            continue;  // nothing here can pass the peak found so far
        }
        for (std::size_t i = start; i < end; ++i) {
            std::array<float, kPhases> point{};
            for (std::size_t k = 0; k < kTaps; ++k) {
                const float x = line[i - k];
                for (std::size_t p = 0; p < kPhases; ++p) {
                    point[p] += f.coefficient[k][p] * x;
                }
            }
            for (const float v : point) {
                peak = std::max(peak, std::abs(v));
            }
        }
    }
    return peak;
}

// Both steps over what `line` and `doubled` hold; `peak` raised to what
// they find. Leaves in each what the next samples still need.
void Step(std::vector<float>& line, std::vector<float>& doubled, std::vector<float>& between, float& peak)
{
    const std::size_t taken = Double(line, doubled, between);
    line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(taken));
    peak = PeakOf(doubled, kTaps - 1, peak);
    doubled.erase(doubled.begin(), doubled.end() - (kTaps - 1));
}

}  // namespace

// Silence before the first sample: its points count, as a resampler's do.
TruePeakMeter::TruePeakMeter() : line_(kHalf, 0.0f), doubled_(kTaps - 1, 0.0f)
{
}

void TruePeakMeter::Add(std::span<const float> samples)
{
    for (const float s : samples) {
        peak_ = std::max(peak_, std::abs(s));
    }
    line_.insert(line_.end(), samples.begin(), samples.end());
    Run();
}

void TruePeakMeter::Add(std::span<const std::int16_t> samples)
{
    line_.reserve(line_.size() + samples.size());
    for (const std::int16_t s : samples) {
        line_.push_back(static_cast<float>(s) / kFullScale);
        peak_ = std::max(peak_, std::abs(line_.back()));
    }
    Run();
}

void TruePeakMeter::Run()
{
    Step(line_, doubled_, between_, peak_);
}

double TruePeakMeter::Peak() const
{
    // The signal then at rest: silence after the last sample, as far as
    // both filters reach.
    std::vector<float> line(line_);
    line.resize(line.size() + 2 * kHalf, 0.0f);
    std::vector<float> doubled(doubled_);
    std::vector<float> between;
    float peak = peak_;
    Step(line, doubled, between, peak);
    doubled.resize(doubled.size() + kTaps, 0.0f);
    return PeakOf(doubled, kTaps - 1, peak);
}

}  // namespace tonvelk
