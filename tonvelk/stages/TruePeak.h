#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tonvelk {

// The true peak of a mono 8000 Hz signal as BS.1770 means it: the highest
// the wave reaches between the samples as well as on them, seen at 192 kHz
// (24 times the rate, through a polyphase windowed-sinc interpolator). Four
// times the rate, the standard's filter for 48 kHz, sees far too little
// between samples an 8000 Hz signal holds: a meter that resamples to 192 kHz
// would find peaks past it.
//
// In constant memory: it keeps only the few samples the filter spans.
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

    // The samples the filter still spans, then the ones just taken.
    std::vector<float> line_;
    float peak_ = 0.0f;
};

}  // namespace tonvelk
