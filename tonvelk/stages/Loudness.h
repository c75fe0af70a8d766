#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace tonvelk {

// Measures a mono 8000 Hz signal as EBU R128 does (through libebur128): its
// integrated loudness, and its true peak, the highest the wave reaches
// between the samples as well as on them (a 4 times oversampled peak).
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Takes the next samples, full scale at +-1.
    void Add(std::span<const float> samples);
    // Takes the next 16-bit samples, full scale at 32768.
    void Add(std::span<const std::int16_t> samples);

    // The integrated loudness in LUFS; nothing for a signal too short or too
    // quiet to have one (every 400 ms block below -70 LUFS, or none whole).
    std::optional<double> IntegratedLufs() const;
    // The true peak, full scale at 1.
    double TruePeak() const;

private:
    struct State;  // libebur128's, which has no name to declare here
    std::unique_ptr<State> state_;
};

// Decibels of a magnitude, full scale at 1: -inf for 0.
double ToDecibels(double magnitude);

}  // namespace tonvelk
