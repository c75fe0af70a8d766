#include "MaskingRatio.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

namespace tonvelk::bench {
namespace {

constexpr double kRate = 8000.0;
constexpr std::size_t kSize = 256;  // 32 ms
constexpr std::size_t kHop = kSize / 2;
constexpr std::size_t kBins = kSize / 2;  // 1..127 used: 31.25 Hz each
constexpr std::size_t kBands = 18;  // one Bark each, up to 4 kHz
constexpr double kFullScaleSpl = 92.0;  // dB SPL of a full-scale sine, as PEAQ's listening level

double Bark(double hz)
{
    return 13.0 * std::atan(0.00076 * hz) + 3.5 * std::atan(std::pow(hz / 7500.0, 2));
}

// Terhardt's threshold in quiet, dB SPL.
double ThresholdInQuietSpl(double hz)
{
    const double k = hz / 1000.0;
    return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * std::pow(k - 3.3, 2)) + 1e-3 * std::pow(k, 4);
}

// Schroeder's spreading function: how much of a masker's energy masks a band
// `dz` Bark above it (dz < 0: below), in dB.
double SpreadingDb(double dz)
{
    return 15.81 + 7.5 * (dz + 0.474) - 17.5 * std::sqrt(1.0 + (dz + 0.474) * (dz + 0.474));
}

struct Model {
    std::array<double, kSize> window;
    std::vector<double> cosine, sine;  // kBins x kSize
    std::array<std::size_t, kBins> band{};
    std::array<double, kBands> quiet{};  // the threshold in quiet of each band, in spectrum units
    std::array<std::array<double, kBands>, kBands> spread{};  // [maskee][masker], as powers
    double scale = 0.0;  // spectrum units per unit of dB SPL power
};

const Model& TheModel()
{
    static const Model model = [] {
        Model m;
        constexpr double pi = std::numbers::pi;
        double windowPower = 0.0;
        for (std::size_t i = 0; i < kSize; ++i) {
            m.window[i] = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / kSize);
            windowPower += m.window[i] * m.window[i];
        }
        m.cosine.resize(kBins * kSize);
        m.sine.resize(kBins * kSize);
        for (std::size_t k = 0; k < kBins; ++k) {
            for (std::size_t i = 0; i < kSize; ++i) {
                const double a = 2 * pi * static_cast<double>(k * i % kSize) / kSize;
                m.cosine[k * kSize + i] = std::cos(a);
                m.sine[k * kSize + i] = std::sin(a);
            }
        }
        // A full-scale sine puts (32767² / 2) · windowPower · kSize / 2 into the
        // positive bins (Parseval); that is kFullScaleSpl.
        const double fullScale = 32767.0 * 32767.0 / 2.0 * windowPower * kSize / 2.0;
        m.scale = fullScale / std::pow(10.0, kFullScaleSpl / 10.0);
        m.quiet.fill(1e300);
        for (std::size_t k = 1; k < kBins; ++k) {
            const double hz = static_cast<double>(k) * kRate / kSize;
            m.band[k] = std::min(kBands - 1, static_cast<std::size_t>(Bark(hz)));
            // A band's noise is heard as a whole: its threshold is the
            // least of its bins'.
            m.quiet[m.band[k]] = std::min(m.quiet[m.band[k]], m.scale * std::pow(10.0, ThresholdInQuietSpl(hz) / 10.0));
        }
        for (std::size_t i = 0; i < kBands; ++i) {
            for (std::size_t j = 0; j < kBands; ++j) {
                m.spread[i][j] = std::pow(10.0, SpreadingDb(static_cast<double>(i) - static_cast<double>(j)) / 10.0);
            }
        }
        return m;
    }();
    return model;
}

// The power of bins 1..kBins-1 of one windowed frame.
void Spectrum(const Model& m, const std::array<double, kSize>& frame, std::array<double, kBins>& power)
{
    power[0] = 0.0;
    for (std::size_t k = 1; k < kBins; ++k) {
        double re = 0.0, im = 0.0;
        const double* c = &m.cosine[k * kSize];
        const double* s = &m.sine[k * kSize];
        for (std::size_t i = 0; i < kSize; ++i) {
            re += frame[i] * c[i];
            im += frame[i] * s[i];
        }
        power[k] = re * re + im * im;
    }
}

// One frame's mean over the bands of noise / mask.
double FrameRatio(const Model& m, const std::array<double, kBins>& signal, const std::array<double, kBins>& noise)
{
    std::array<double, kBands> signalBand{}, noiseBand{};
    double logSum = 0.0, sum = 0.0;
    for (std::size_t k = 1; k < kBins; ++k) {
        signalBand[m.band[k]] += signal[k];
        noiseBand[m.band[k]] += noise[k];
        logSum += std::log(signal[k] + 1e-3);
        sum += signal[k] + 1e-3;
    }
    // Johnston's tonality: a spectral flatness of -60 dB or less is a tone
    // (masks 14.5 + z dB below itself), of 0 dB noise (masks 5.5 dB below).
    constexpr double n = kBins - 1;
    const double flatnessDb = 10.0 * (logSum / n - std::log(sum / n)) / std::numbers::ln10;
    const double tonality = std::clamp(flatnessDb / -60.0, 0.0, 1.0);
    double ratio = 0.0;
    for (std::size_t i = 0; i < kBands; ++i) {
        double spread = 0.0;
        for (std::size_t j = 0; j < kBands; ++j) {
            spread += m.spread[i][j] * signalBand[j];
        }
        const double offsetDb = tonality * (14.5 + static_cast<double>(i)) + (1.0 - tonality) * 5.5;
        const double mask = std::max(spread * std::pow(10.0, -offsetDb / 10.0), m.quiet[i]);
        ratio += noiseBand[i] / mask;
    }
    return ratio / kBands;
}

}  // namespace

double NoiseToMaskRatioDb(std::span<const std::int16_t> reference, std::span<const std::int16_t> coded)
{
    assert(reference.size() == coded.size());
    const Model& m = TheModel();
    std::array<double, kSize> x{}, e{};
    std::array<double, kBins> signal{}, noise{};
    double total = 0.0;
    std::size_t frames = 0;
    for (std::size_t start = 0; start + kSize <= reference.size(); start += kHop, ++frames) {
        for (std::size_t i = 0; i < kSize; ++i) {
            x[i] = m.window[i] * reference[start + i];
            e[i] = m.window[i] * (static_cast<double>(reference[start + i]) - coded[start + i]);
        }
        Spectrum(m, x, signal);
        Spectrum(m, e, noise);
        total += FrameRatio(m, signal, noise);
    }
    return 10.0 * std::log10(std::max(total / static_cast<double>(std::max<std::size_t>(frames, 1)), 1e-30));
}

}  // namespace tonvelk::bench
