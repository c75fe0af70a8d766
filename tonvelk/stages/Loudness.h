#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// Measures a mono 8000 Hz signal as EBU R128 does (through libebur128): its
// integrated loudness, and its true peak, the highest the wave reaches
// between the samples as well as on them (a 4 times oversampled peak).
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    // Takes the next samples, full scale at +-1.
    void Add(std::span<const float> samples);
    // Takes the next 16-bit samples, full scale at 32768.
    void Add(std::span<const std::int16_t> samples);

    // The integrated loudness in LUFS; nothing for silence (every 400 ms
    // block below -70 LUFS). A sound shorter than one such block, as many
    // effects are, is measured as if repeated to that length.
    std::optional<double> IntegratedLufs() const;
    // The true peak, full scale at 1.
    double TruePeak() const;

private:
    struct State;  // libebur128's, which has no name to declare here
    std::unique_ptr<State> state_;
    // The samples so far while they are fewer than a block.
    std::vector<float> start_;
    std::uint64_t samples_ = 0;
};

// Decibels of a magnitude, full scale at 1: -inf for 0.
double ToDecibels(double magnitude);

}  // namespace tonvelk
