#pragma once

// Generated test audio: deterministic, varied, and like what users convert.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace tonvelk::fixtures {

// A signal with a name, for tables of test cases.
struct NamedSignal {
    const char* name;
    std::vector<std::int16_t> samples;
};

// Test lists and failure messages name a case, not its samples.
inline void PrintTo(const NamedSignal& value, std::ostream* out)
{
    *out << value.name;
}

inline std::int16_t ToSample(double value)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

// A logarithmic sweep from 50 Hz to 3800 Hz at a given peak level.
inline std::vector<std::int16_t> Sweep(std::size_t count, double peak = 20000.0)
{
    std::vector<std::int16_t> out(count);
    const double f0 = 50.0;
    const double f1 = 3800.0;
    const double seconds = static_cast<double>(count) / 8000.0;
    const double k = std::log(f1 / f0) / seconds;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double phase = 2.0 * std::numbers::pi * f0 * (std::exp(k * t) - 1.0) / k;
        out[i] = ToSample(peak * std::sin(phase));
    }
    return out;
}

// Voiced syllables: a gliding pitch with falling harmonics under a syllable
// envelope, short pauses, and a little breath noise.
inline std::vector<std::int16_t> SpeechLike(std::size_t count, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 150.0);
    std::vector<std::int16_t> out(count);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double pitch = 120.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t);
        phase += 2.0 * std::numbers::pi * pitch / 8000.0;
        const double syllable = std::sin(std::numbers::pi * std::fmod(t * 4.0, 1.0));
        const double envelope = std::fmod(t, 2.0) < 1.8 ? syllable * syllable : 0.0;
        double voice = 0.0;
        for (int h = 1; h <= 12; ++h) {
            voice += std::sin(h * phase) / h;
        }
        out[i] = ToSample(9000.0 * envelope * voice + noise(random));
    }
    return out;
}

// Music-like: a sequence of four-note chords on a plucked envelope, each
// note with a few harmonics, half a second per chord.
inline std::vector<std::int16_t> Chords(std::size_t count, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> root(110.0, 330.0);
    std::vector<std::int16_t> out(count);
    double base = root(random);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 4000 == 0 && i != 0) {
            base = root(random);
        }
        const double t = static_cast<double>(i % 4000) / 8000.0;
        const double envelope = std::exp(-3.0 * t);
        double v = 0.0;
        for (double ratio : {1.0, 1.26, 1.5, 2.0}) {
            for (int h = 1; h <= 4; ++h) {
                v += std::sin(2.0 * std::numbers::pi * base * ratio * h * t) / (h * h);
            }
        }
        out[i] = ToSample(6000.0 * envelope * v);
    }
    return out;
}

// Uniform noise over the whole 16-bit range: the worst case for the coder.
inline std::vector<std::int16_t> FullScaleNoise(std::size_t count, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> out(count);
    for (auto& s : out) {
        s = static_cast<std::int16_t>(value(random));
    }
    return out;
}

}  // namespace tonvelk::fixtures
