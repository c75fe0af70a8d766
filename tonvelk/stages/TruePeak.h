#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tonvelk {

// The true peak of a mono 8000 Hz signal as BS.1770 means it: the highest
// the wave reaches between the samples as well as on them, seen at 192 kHz,
// 24 times the rate. Four times the rate, the standard's filter for 48 kHz,
// sees far too little between the samples an 8000 Hz signal holds: a meter
// that resamples to 192 kHz would find peaks past it.
//
// In two steps, each cheap for what it must do: to 16 kHz through a long
// half-band filter, flat to 3.8 kHz (so the sound right up to the band's edge
// counts as a resampler to 192 kHz sees it), then 12 times that through a
// short polyphase filter, which has the whole octave above 4 kHz to fall
// in. In constant memory: it keeps only the few samples the filters span.
class TruePeakMeter {
public:
    TruePeakMeter();

    // Takes the next samples, full scale at +-1.
    void Add(std::span<const float> samples);
    // Takes the next 16-bit samples, full scale at 32768.
    void Add(std::span<const std::int16_t> samples);

    // The true peak so far, full scale at 1: never below the sample peak.
    // The wave's ring after the last sample (the signal then at rest) counts.
    double Peak() const;

private:
    void Run();

    // At 8000 Hz: the samples the half-band filter still spans, then the
    // ones just taken; at 16 kHz the same for the second filter.
    std::vector<float> line_;
    std::vector<float> doubled_;
    std::vector<float> between_;  // the new points of a block, kept for the next
    float peak_ = 0.0f;
};

}  // namespace tonvelk
