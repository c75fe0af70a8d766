#pragma once

#include "common/SoundLevels.h"
#include "stages/Loudness.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tonvelk {

// How finely SignalScan tells other silences apart: 1/64 of an octave.
inline constexpr double kLevelStepDb = 0.095;

// Samples [begin, end) of the 8000 Hz signal.
struct SampleRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    bool operator==(const SampleRange&) const = default;
};

// What SignalScan measures of the loudness, each also all before it.
enum class Metering {
    None,
    Loudness,  // the loudness meter's blocks: whether it is silent (Silent())
    TruePeak,  // its true peak as well
    Range,  // and its loudness range
};

// What a first read of the input learns of its 8000 Hz mono signal, before
// any change of level: its length, its highest peak, and where sound louder
// than silence starts and ends. --normalize and --trim decide from it how
// the second read, the conversion, is shaped.
class SignalScan {
public:
    // `silence`: the magnitude below which a sample counts as silence
    // (kSilence, -60 dBFS, unless --trim says otherwise); `metering`: what
    // to measure of its loudness; `otherSilences`: whether SoundAbove will
    // be asked of another silence (a little more work for every sample).
    explicit SignalScan(float silence = kSilence, Metering metering = Metering::None, bool otherSilences = false);

    // Takes the next samples, full scale at +-1 (as the resampler gives them).
    void Add(std::span<const float> samples);
    // Takes the next 16-bit samples (full scale at 32768), as the exact path reads them.
    void Add(std::span<const std::int16_t> samples);

    std::uint64_t Samples() const { return samples_; }
    // The highest magnitude of any sample, full scale at 1; 0 for silence.
    float Peak() const { return peak_; }
    // From the first to just after the last sample at or above the silence;
    // nothing when every sample is quieter.
    std::optional<SampleRange> Sound() const;
    // The same for another silence, known only after the read (one relative
    // to the peak), when constructed with `otherSilences`: exact for the
    // silence given at construction, else to within kLevelStepDb, counting
    // a sample in the silence's own step as sound.
    std::optional<SampleRange> SoundAbove(float silence) const;
    // The loudness meter, when asked for.
    const LoudnessMeter* Loudness() const { return loudness_ ? &*loudness_ : nullptr; }
    // Whether the signal is silence to a level (LoudnessMeter::Silent), when
    // its loudness was measured.
    bool Silent() const { return loudness_->Silent(); }

private:
    void Heard(std::uint64_t at);
    // Where each step of magnitude was first and last heard.
    void Place(float magnitude, std::uint64_t at);
    template <typename Sample> void PlaceAll(std::span<const Sample> samples);

    float silence_;
    std::uint64_t samples_ = 0;
    float peak_ = 0.0f;
    std::optional<SampleRange> sound_;
    std::optional<LoudnessMeter> loudness_;
    // With `otherSilences`: per step of magnitude, [first, last] position
    // heard (first > last: never).
    std::vector<SampleRange> steps_;
};

}  // namespace tonvelk
