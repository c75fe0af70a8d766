#pragma once

#include "stages/TruePeak.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// Measures a mono 8000 Hz signal as EBU R128 does (through libebur128): its
// integrated loudness, and its true peak, the highest the wave reaches
// between the samples as well as on them (at 192 kHz: see TruePeakMeter).
//
// In constant memory, whatever the length: libebur128 gives the loudness of
// each 400 ms block (every 100 ms), and the meter keeps only how many blocks
// and how much energy fall in each hundredth of an LU, not the blocks. That
// also lets the gates be applied at another level: the loudness a signal
// has once a gain is applied, gate and all, from one measurement.
class LoudnessMeter {
public:
    // `range`: measure the loudness range too (from a histogram of the 3 s
    // blocks, in constant memory as well); `truePeak`: the true peak too.
    explicit LoudnessMeter(bool range = false, bool truePeak = true);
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
    // Silence as every level option and --analyze take it: no 400 ms block
    // reaches the absolute gate, -70 LUFS, at the signal's own level (a
    // sound shorter than a block repeated, as above). Dither, a hiss floor
    // or a tone that quiet stays as it is: no level can tell it from noise.
    bool Silent() const { return !IntegratedLufs(); }
    // The loudness to start from for a gain that brings the signal to
    // `targetLufs`: the integrated loudness with the -70 LUFS gate applied
    // at the level after that gain, so that target - this is the gain, also
    // for a quiet signal whose blocks the gate drops at its own level.
    // Nothing for silence, as IntegratedLufs().
    std::optional<double> IntegratedLufsAimingAt(double targetLufs) const;
    // The true peak, full scale at 1 (0 when not asked for).
    double TruePeak() const;
    // The loudness range in LU (EBU Tech 3342), when asked for; 0 for a
    // sound too short or too even to have one.
    std::optional<double> RangeLu() const;

private:
    struct State;  // libebur128's, which has no name to declare here
    // The blocks whose loudness falls in one hundredth of an LU.
    struct Bin {
        std::uint64_t blocks = 0;
        double energy = 0.0;
    };

    template <typename Sample> void AddInSteps(std::span<const Sample> samples);
    void TakeBlock();
    // The integrated loudness with the absolute gate at `gateLufs`.
    std::optional<double> GatedLufs(double gateLufs) const;

    std::unique_ptr<State> state_;
    bool range_ = false;
    std::optional<TruePeakMeter> truePeak_;
    std::vector<Bin> bins_;
    // The samples so far while they are fewer than a block.
    std::vector<float> start_;
    std::uint64_t samples_ = 0;
};

// Decibels of a magnitude, full scale at 1: -inf for 0.
double ToDecibels(double magnitude);

}  // namespace tonvelk
