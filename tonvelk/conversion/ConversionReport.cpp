/*
 * Turns the figures of a finished conversion or measurement into text: one line for people, or one
 * JSON object for tools. The line builders append their parts in a fixed order, and an optional
 * figure adds its part just when it is set. Lengths counted in samples are at the device rate and
 * go through one rounding helper, and figures that may be missing or infinite go through another
 * that puts a substitute word in their place. The ratio functions are also callable on their own,
 * so a caller gets the same numbers the report line prints. Nothing here keeps state between
 * calls.
 */
#include "conversion/ConversionReport.h"

#include "common/Decibels.h"
#include "common/GroupedDigits.h"
#include "common/SoundLevels.h"
#include "contract/ClockText.h"
#include "contract/Printable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tonvelk {
namespace {

// 3:02.41, or 1:03:02.41 from an hour up: to the hundredth of a second.
std::string Duration(std::uint64_t samples)
{
    // Rounded to the nearest hundredth.
    constexpr std::uint64_t kHundredth = kDeviceRate / 100;
    // Adding half a hundredth before the integer division rounds to nearest: at 8000 Hz a
    // hundredth is 80 samples, so 100 samples give (100 + 40) / 80 = 1, and 120 give 2.
    return ClockText(Hundredths(static_cast<Hundredths::rep>((samples + kHundredth / 2) / kHundredth)), true);
}

std::string Decibels(double decibels)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", decibels);
    return text;
}

// An exact copy counts as noise of one step, so the figure stays finite.
std::optional<double> RatioDb(double signal, double noise)
{
    // Without signal energy the ratio would be a logarithm of zero, so no figure is returned and
    // the report says "silent".
    if (signal <= 0.0) {
        return std::nullopt;
    }
    // The floor also applies to a weighted noise between 0 and 1, which need not be a whole
    // number.
    return PowerRatioToDb(signal / std::max(noise, 1.0));
}

// A figure with `format`, or `none` when it is not finite (silence).
std::string Figure(const char* format, double value, const char* none)
{
    if (!std::isfinite(value)) {
        return none;
    }
    char text[48];
    // Adding 0.0 turns a negative zero into a positive one, so no minus sign is printed for it.
    std::snprintf(text, sizeof text, format, value + 0.0);
    return text;
}

// An unset value and a set but infinite one both end up as `none`, so callers need not tell them
// apart.
std::string Figure(const char* format, std::optional<double> value, const char* none)
{
    return value ? Figure(format, *value, none) : none;
}

// "-60 dBFS", "50 dB below the peak".
std::string Threshold(const Analysis& analysis)
{
    const std::string decibels = Figure("%g", analysis.trim.db, "");
    // A threshold relative to the peak is held as a negative number, so -50 is negated to read "50
    // dB below the peak".
    return analysis.trim.belowPeak ? Figure("%g", -analysis.trim.db, "") + " dB below the peak" : decibels + " dBFS";
}

// `text` as a JSON string, made printable first.
std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char c : Printable(text)) {
        // Escaping comes after Printable, so a backslash in its result is doubled as well and the
        // string stays valid JSON.
        if (c == '"' || c == '\\') {
            json += '\\';
        }
        json += c;
    }
    return json + "\"";
}

// What --report and --analyze add to the gain of a level that leaves a
// silent input as it is.
constexpr const char* kLeftSilent = ", silent (no 400 ms reaches -70 LUFS): left as it is";

}  // namespace

std::string AnalysisLine(const std::string& input, const Analysis& analysis)
{
    // The input's length arrives in seconds, unlike the silent stretches below, which are sample
    // counts for Duration.
    const auto seconds = [](double s) { return ClockText(Hundredths(std::llround(s * 100.0)), true); };
    std::string line = Printable(input) + ": " + seconds(analysis.seconds) + ", " + Figure("%g", analysis.rate, "?") +
                       " Hz, " + std::to_string(analysis.channels) +
                       (analysis.channels == 1 ? " channel" : " channels");
    line += "; peak " + Figure("%.1f", analysis.peakDb, "-inf") + " dBFS, true peak " +
            Figure("%.1f", analysis.truePeakDb, "-inf") + " dBTP";
    line += "; loudness " + Figure("%.1f LUFS", analysis.lufs, "silent") + ", range " +
            Figure("%.1f", analysis.rangeLu, "0") + " LU";
    line += "; silent " + Duration(analysis.silentStart) + " at the start, " + Duration(analysis.silentEnd) +
            " at the end (below " + Threshold(analysis) + ")";
    if (analysis.gainDb) {
        // Rounded to tenths before formatting: -0.04 becomes -0.0, which Figure turns into 0.0,
        // printed as "+0.0 dB".
        line += "; gain " + Figure("%+.1f dB", std::round(*analysis.gainDb * 10.0) / 10.0, "?");
        if (analysis.leftSilent) {
            line += kLeftSilent;
        }
    }
    return line;
}

std::string AnalysisJson(const std::string& input, const Analysis& analysis)
{
    const auto seconds = [](std::uint64_t samples) {
        // The cast keeps the fraction that an integer division would drop: 400 samples at 8000 Hz
        // give 0.0500.
        return Figure("%.4f", static_cast<double>(samples) / kDeviceRate, "null");
    };
    // The substitute "null" is written without quotes, so a missing or infinite figure becomes a
    // JSON null; "-inf" would not parse.
    return "{\"input\":" + JsonString(input) + ",\"seconds\":" + Figure("%.4f", analysis.seconds, "null") +
           ",\"rate\":" + Figure("%g", analysis.rate, "null") + ",\"channels\":" + std::to_string(analysis.channels) +
           ",\"peak_dbfs\":" + Figure("%.2f", analysis.peakDb, "null") +
           ",\"true_peak_dbtp\":" + Figure("%.2f", analysis.truePeakDb, "null") +
           ",\"loudness_lufs\":" + Figure("%.2f", analysis.lufs, "null") +
           ",\"loudness_range_lu\":" + Figure("%.2f", analysis.rangeLu, "null") +
           ",\"silent_start_seconds\":" + seconds(analysis.silentStart) +
           ",\"silent_end_seconds\":" + seconds(analysis.silentEnd) +
           ",\"trim_threshold_db\":" + Figure("%g", analysis.trim.db, "null") +
           ",\"trim_below_peak\":" + (analysis.trim.belowPeak ? "true" : "false") +
           ",\"gain_db\":" + Figure("%.2f", analysis.gainDb, "null") + "}";
}

std::optional<double> SignalToNoiseDb(const ConversionSummary& summary)
{
    return RatioDb(summary.signalEnergy, static_cast<double>(summary.squaredError));
}

std::optional<double> WeightedSignalToNoiseDb(const ConversionSummary& summary)
{
    if (!summary.weightedNoise) {
        return std::nullopt;
    }
    return RatioDb(summary.signalEnergy, *summary.weightedNoise);
}

std::string ReportLine(const std::string& input, const ConversionSummary& summary)
{
    std::string line =
        Printable(input) + ": " + Duration(summary.samples) + " of sound, " + GroupedDigits(summary.bytes) + " bytes, ";
    const std::optional<double> snr = SignalToNoiseDb(summary);
    line += snr ? Decibels(*snr) : "silent";
    // When trimming left nothing, the split between start and end has no meaning, so both counts
    // are added into one length.
    if (summary.cut && summary.samples == 0) {
        line += "; cut all " + Duration(summary.cut->first + summary.cut->second);
    } else if (summary.cut) {
        line +=
            "; cut " + Duration(summary.cut->first) + " at the start, " + Duration(summary.cut->second) + " at the end";
    }
    if (summary.gainDb) {
        char gain[32];
        // "+0.0", never "-0.0": a level that changed nothing.
        std::snprintf(gain, sizeof gain, "%+.1f dB", std::round(*summary.gainDb * 10.0) / 10.0 + 0.0);
        line += std::string("; gain ") + gain;
        if (summary.leftSilent) {
            line += kLeftSilent;
        }
    }
    if (summary.achieved) {
        line += "; loudness " + Figure("%.1f LUFS", summary.achieved->lufs, "silent");
        // Nothing played has no peak to put a figure on.
        line += std::isfinite(summary.achieved->truePeakDb)
                    ? Figure(", true peak %.1f dBTP", summary.achieved->truePeakDb, "")
                    : ", no peak";
    }
    // Both ratios are empty when the signal energy is zero, so a silent report carries no weighted
    // figure either.
    if (const std::optional<double> weighted = WeightedSignalToNoiseDb(summary); snr && weighted) {
        line += "; weighted SNR " + Decibels(*weighted);
    }
    return line;
}

}  // namespace tonvelk
