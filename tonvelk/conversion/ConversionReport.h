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
// "; cut 0:00.50 at the start, 0:00.89 at the end; gain +6.3 dB"; and with
// --loudness what the device plays reached: "; loudness -16.0 LUFS, true
// peak -1.2 dBTP". The figures the window reads come first and stay so.
std::string ReportLine(const std::string& input, const ConversionSummary& summary);

// The signal-to-noise ratio in dB that the report line gives; none without
// any signal.
std::optional<double> SignalToNoiseDb(const ConversionSummary& summary);

}  // namespace tonvelk
