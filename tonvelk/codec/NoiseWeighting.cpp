#include "codec/NoiseWeighting.h"

#include "codec/PathExpansion.h"
#include "common/SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>

namespace tonvelk {
namespace {

constexpr int kOrder = 10;
// The prediction's window: 30 ms, centred on the frame.
constexpr std::size_t kLpcWindow = 240;
constexpr std::size_t kLpcStart = FrameAnalysis::kBefore - (kLpcWindow - kFrameSamples) / 2;
constexpr std::size_t kFftSize = FrameAnalysis::kWindow;
static_assert(kFftSize == 256);
constexpr std::size_t kBands = 18;

// The weightings (g1, g2) and the rule between them; see NoiseWeighting.h
// and, for how they were chosen, bench/README.md.
constexpr double kStrongG1 = 0.9, kStrongG2 = 0.0;
constexpr double kMildG1 = 0.8, kMildG2 = 0.6;
constexpr double kSteadyBelowDb = 4.5;  // smoothed flux under which a frame counts as steady
constexpr double kSmoothing = 0.95;  // of the flux, from frame to frame
constexpr double kQuietBelowDb = 30.0;  // frame energy (dB of the mean square) that counts as quiet
constexpr double kQuietFluxDb = 8.0;  // the flux a quiet frame counts as
constexpr double kBandFloor = 1e4;  // added to each band's energy: silence is no change
constexpr std::size_t kBurstSamples = 16;  // 2 ms
constexpr int kSilentSample = 8;  // |sample| at most this is silence: the coder's idle pattern's size
constexpr double kLoudWithinDb = 6.0;  // of the loudest frame lately, that makes a frame loud
constexpr double kLoudestFallDb = 0.3;  // how fast the loudest lately falls, per frame (15 dB a second)
constexpr double kLoudFluxDb = 3.0;  // a loud frame's own flux past which it changes fast
constexpr double kToneShare = 0.95;  // of a frame's energy in its strongest line that makes it a pure tone
constexpr double kHighLineHz = 1500.0;  // a pure tone from which on the frame is not weighted
constexpr double kBurstShare = 0.9;  // of a frame's energy within kBurstSamples that makes it a burst

struct Tables {
    std::array<double, kLpcWindow> hamming;
    std::array<double, kOrder + 1> lag;  // a 60 Hz Gaussian lag window
    std::array<double, kFftSize> hann;
    std::array<std::complex<double>, kFftSize / 2> twiddle;
    std::array<std::uint8_t, kFftSize / 2> band;  // of bins 0..127, by the Bark scale
};

const Tables& TheTables()
{
    static const Tables tables = [] {
        Tables t{};
        constexpr double pi = std::numbers::pi;
        constexpr double kRate = kDeviceRate;
        for (std::size_t i = 0; i < kLpcWindow; ++i) {
            t.hamming[i] = 0.54 - 0.46 * std::cos(2 * pi * static_cast<double>(i) / (kLpcWindow - 1));
        }
        for (int k = 0; k <= kOrder; ++k) {
            const double x = 2 * pi * 60.0 / kRate * k;
            t.lag[static_cast<std::size_t>(k)] = std::exp(-0.5 * x * x);
        }
        for (std::size_t i = 0; i < kFftSize; ++i) {
            t.hann[i] = 0.5 - 0.5 * std::cos(2 * pi * (static_cast<double>(i) + 0.5) / kFftSize);
        }
        for (std::size_t i = 0; i < kFftSize / 2; ++i) {
            t.twiddle[i] = std::polar(1.0, -2 * pi * static_cast<double>(i) / kFftSize);
        }
        for (std::size_t k = 0; k < kFftSize / 2; ++k) {
            const double f = static_cast<double>(k) * kRate / kFftSize;
            const double bark = 13 * std::atan(0.00076 * f) + 3.5 * std::atan(std::pow(f / 7500, 2));
            t.band[k] = static_cast<std::uint8_t>(std::min<double>(kBands - 1, std::floor(bark)));
        }
        return t;
    }();
    return tables;
}

// The prediction coefficients a_1..a_10 (a[0] unused) of the window, and its
// energy in dB of the mean square.
struct Prediction {
    std::array<double, kOrder + 1> a{};
    double energyDb = 0.0;
};

Prediction Predict(std::span<const std::int16_t, FrameAnalysis::kWindow> window)
{
    const Tables& t = TheTables();
    std::array<double, kLpcWindow> x;
    for (std::size_t i = 0; i < kLpcWindow; ++i) {
        x[i] = window[kLpcStart + i] * t.hamming[i];
    }
    std::array<double, kOrder + 1> r{};
    for (std::size_t k = 0; k <= kOrder; ++k) {
        double sum = 0.0;
        for (std::size_t i = k; i < kLpcWindow; ++i) {
            sum += x[i] * x[i - k];
        }
        r[k] = sum * t.lag[k];
    }
    r[0] *= 1.0001;  // a little white noise: keeps the recursion stable
    Prediction p;
    p.energyDb = 10 * std::log10(r[0] / kLpcWindow + 1e-9);
    if (r[0] <= 1e-3) {
        return p;
    }
    // Levinson-Durbin.
    double error = r[0];
    for (int i = 1; i <= kOrder; ++i) {
        double acc = r[static_cast<std::size_t>(i)];
        for (int j = 1; j < i; ++j) {
            acc -= p.a[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(i - j)];
        }
        const double k = acc / error;
        const std::array<double, kOrder + 1> before = p.a;
        p.a[static_cast<std::size_t>(i)] = k;
        for (int j = 1; j < i; ++j) {
            p.a[static_cast<std::size_t>(j)] =
                before[static_cast<std::size_t>(j)] - k * before[static_cast<std::size_t>(i - j)];
        }
        error *= 1 - k * k;
        if (error <= 0) {
            break;
        }
    }
    return p;
}

// The Hann-windowed spectrum's energy by band, and how much of it lies in
// its strongest line (three neighbouring bins).
struct Spectrum {
    std::array<double, kBands> band{};
    double lineShare = 0.0;
    double lineHz = 0.0;  // the strongest line's frequency
};

Spectrum Analyse(std::span<const std::int16_t, FrameAnalysis::kWindow> window)
{
    const Tables& t = TheTables();
    std::array<std::complex<double>, kFftSize> x;
    for (std::size_t i = 0; i < kFftSize; ++i) {
        x[i] = window[i] * t.hann[i];
    }
    // In-place radix-2 FFT.
    for (std::size_t i = 1, j = 0; i < kFftSize; ++i) {
        std::size_t bit = kFftSize >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(x[i], x[j]);
        }
    }
    for (std::size_t length = 2; length <= kFftSize; length <<= 1) {
        for (std::size_t i = 0; i < kFftSize; i += length) {
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> v = x[i + k + length / 2] * t.twiddle[k * (kFftSize / length)];
                x[i + k + length / 2] = x[i + k] - v;
                x[i + k] += v;
            }
        }
    }
    Spectrum spectrum;
    double total = 0.0, line = 0.0;
    for (std::size_t k = 1; k < kFftSize / 2; ++k) {
        spectrum.band[t.band[k]] += std::norm(x[k]);
        total += std::norm(x[k]);
        if (k >= 2 && k + 1 < kFftSize / 2) {
            const double here = std::norm(x[k - 1]) + std::norm(x[k]) + std::norm(x[k + 1]);
            if (here > line) {
                line = here;
                spectrum.lineHz = static_cast<double>(k) * 8000.0 / kFftSize;
            }
        }
    }
    spectrum.lineShare = total > 0.0 ? line / total : 0.0;
    return spectrum;
}

// The part of the frame to weigh, [begin, end): from its first sound on,
// when all before it in the window is silence (an onset), and up to its
// last, when all after it is (an offset).
std::pair<std::uint16_t, std::uint16_t> Sounding(std::span<const std::int16_t, FrameAnalysis::kWindow> window)
{
    const auto sounds = [](std::int16_t v) { return std::abs(static_cast<int>(v)) > kSilentSample; };
    const auto first = std::find_if(window.begin(), window.end(), sounds);
    const auto lastAfter = std::find_if(window.rbegin(), window.rend(), sounds).base();
    // A sample's place in the frame, held to 0..kFrameSamples.
    const auto inFrame = [&window](auto it) {
        const std::ptrdiff_t at = (it - window.begin()) - static_cast<std::ptrdiff_t>(FrameAnalysis::kBefore);
        return static_cast<std::uint16_t>(std::clamp<std::ptrdiff_t>(at, 0, kFrameSamples));
    };
    return {inFrame(first), inFrame(lastAfter)};
}

// Whether nearly all of the frame's energy lies within kBurstSamples: a
// click, a short burst.
bool IsBurst(std::span<const std::int16_t, kFrameSamples> frame)
{
    double total = 0.0, within = 0.0, most = 0.0;
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
        const double energy = static_cast<double>(frame[i]) * frame[i];
        total += energy;
        within += energy;
        if (i >= kBurstSamples) {
            within -= static_cast<double>(frame[i - kBurstSamples]) * frame[i - kBurstSamples];
        }
        most = std::max(most, within);
    }
    return total > 0.0 && most > kBurstShare * total;
}

// The first taps of the impulse response of A(z/g1) / A(z/g2).
std::array<float, kWeightingTaps + 1> Response(const std::array<double, kOrder + 1>& a, double g1, double g2)
{
    std::array<double, kOrder + 1> numerator{}, denominator{};
    double p1 = 1.0, p2 = 1.0;
    for (std::size_t k = 1; k <= kOrder; ++k) {
        p1 *= g1;
        p2 *= g2;
        numerator[k] = a[k] * p1;
        denominator[k] = a[k] * p2;
    }
    std::array<double, kWeightingTaps + 1> out{};
    std::array<float, kWeightingTaps + 1> response{};
    for (std::size_t n = 0; n <= kWeightingTaps; ++n) {
        double v = n == 0 ? 1.0 : 0.0;
        for (std::size_t k = 1; k <= kOrder && k <= n; ++k) {
            v += (n == k ? -numerator[k] : 0.0) + denominator[k] * out[n - k];
        }
        out[n] = v;
        response[n] = static_cast<float>(v);
    }
    return response;
}

}  // namespace

const WeightingFilter& Unweighted()
{
    static const WeightingFilter unweighted = [] {
        WeightingFilter f;
        f.whiteGain = std::sqrt(1.0 + kPlainShare);
        return f;
    }();
    return unweighted;
}

WeightingFilter FrameAnalysis::Next(std::span<const std::int16_t, kWindow> window)
{
    const Prediction prediction = Predict(window);
    const Spectrum spectrum = Analyse(window);
    const std::array<double, kBands>& energy = spectrum.band;
    double flux = 0.0;
    for (std::size_t b = 0; b < kBands; ++b) {
        const double level = 10 * std::log10(energy[b] + kBandFloor);
        flux += std::abs(level - bandLevels_[b]);
        bandLevels_[b] = level;
    }
    flux = frames_ == 0 ? 0.0 : flux / kBands;
    const double counted = prediction.energyDb < kQuietBelowDb ? kQuietFluxDb : flux;
    steadiness_ = frames_ == 0 ? counted : kSmoothing * steadiness_ + (1 - kSmoothing) * counted;
    ++frames_;

    loudestDb_ = std::max(prediction.energyDb, loudestDb_ - kLoudestFallDb);

    // Not weighted: a click or a short burst; a loud frame whose spectrum
    // changes fast (a changing frame, not a steady one, within kLoudWithinDb
    // of the loudest lately and its own flux above kLoudFluxDb): in speech
    // the shaped noise of the loudest syllables is what a listener hears
    // most; a frame that is nearly one pure tone above kHighLineHz, whose
    // level the search would otherwise trade for noise elsewhere. (See
    // NoiseWeighting.h and bench/README.md.)
    const bool steady = steadiness_ < kSteadyBelowDb;
    const bool loudAndChanging = !steady && flux > kLoudFluxDb && prediction.energyDb > loudestDb_ - kLoudWithinDb;
    const bool highTone = spectrum.lineShare >= kToneShare && spectrum.lineHz >= kHighLineHz;
    WeightingFilter filter;
    if (!IsBurst(window.subspan<kBefore, kFrameSamples>()) && !loudAndChanging && !highTone) {
        filter.strong = steady;
        filter.response =
            steady ? Response(prediction.a, kStrongG1, kStrongG2) : Response(prediction.a, kMildG1, kMildG2);
        std::tie(filter.begin, filter.end) = Sounding(window);
    }
    double power = kPlainShare;  // see Weighting
    for (const float h : filter.response) {
        power += static_cast<double>(h) * h;
    }
    filter.whiteGain = std::sqrt(power);
    return filter;
}

}  // namespace tonvelk
