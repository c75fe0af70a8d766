#pragma once

#include "conversion/Analysis.h"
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
// "; cut 0:00.50 at the start, 0:00.89 at the end; gain +6.3 dB"; with
// --loudness what the device plays reached: "; loudness -16.0 LUFS, true
// peak -1.2 dBTP". Last, from the searches, the same ratio with the noise
// weighted as shaped noise weighs it, "; weighted SNR 31.2 dB" (see
// SearchEncoder::WeightedNoise): noise moved under the signal counts less
// there, so shaped noise shows its gain in it, where the plain figure shows
// its cost. The figures the window reads come first and stay so.
std::string ReportLine(const std::string& input, const ConversionSummary& summary);

// The one line --analyze prints, for example "coin.wav: 0:01.25, 44100 Hz,
// 2 channels; peak -3.1 dBFS, true peak -2.9 dBTP; loudness -18.4 LUFS,
// range 3.2 LU; silent 0:00.12 at the start, 0:00.40 at the end (below -60
// dBFS)" and, with a level asked for, "; gain +2.4 dB". Silence has a peak
// of "-inf" and its loudness is "silent".
std::string AnalysisLine(const std::string& input, const Analysis& analysis);

// The same as one JSON object on one line (JSON Lines), for tools: the keys
// input, seconds, rate, channels, peak_dbfs, true_peak_dbtp, loudness_lufs,
// loudness_range_lu, silent_start_seconds, silent_end_seconds,
// trim_threshold_db, trim_below_peak and gain_db; null for a figure silence
// has none of, and for gain_db without a level asked for.
std::string AnalysisJson(const std::string& input, const Analysis& analysis);

// The signal-to-noise ratio in dB that the report line gives; none without
// any signal.
std::optional<double> SignalToNoiseDb(const ConversionSummary& summary);

// The weighted ratio in dB; none without any signal or from --fast.
std::optional<double> WeightedSignalToNoiseDb(const ConversionSummary& summary);

}  // namespace tonvelk
