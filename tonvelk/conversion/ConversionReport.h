#pragma once

#include "conversion/ConversionSummary.h"

#include <optional>
#include <string>

namespace tonvelk {

// The one line --report prints, for example
// "song.mp3: 3:02.41 of sound, 729,641 bytes, 27.4 dB": the input, the
// length of the sound encoded, the output's size and the signal-to-noise
// ratio of the decoded sound against the 16-bit samples encoded. Without any
// signal (silence, or nothing left) there is no ratio: it says "silent".
// Then, when asked for, what trimming cut and the level applied:
// "; cut 0:00.50 at the start, 0:00.89 at the end; gain +6.3 dB". Last,
// from the searches, the same ratio with the noise weighted as shaped noise
// weighs it, "; weighted SNR 31.2 dB" (see SearchEncoder::WeightedNoise):
// noise moved under the signal counts less there, so shaped noise shows its
// gain in it, where the plain figure shows its cost.
std::string ReportLine(const std::string& input, const ConversionSummary& summary);

// The signal-to-noise ratio in dB that the report line gives; none without
// any signal.
std::optional<double> SignalToNoiseDb(const ConversionSummary& summary);

// The weighted ratio in dB; none without any signal or from --fast.
std::optional<double> WeightedSignalToNoiseDb(const ConversionSummary& summary);

}  // namespace tonvelk
