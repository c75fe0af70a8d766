#include "conversion/ConversionReport.h"

#include "common/Decibels.h"
#include "common/GroupedDigits.h"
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
    // 80 samples at 8000 Hz are a hundredth of a second; rounded to the nearest.
    return ClockText(Hundredths(static_cast<Hundredths::rep>((samples + 40) / 80)), true);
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
    if (signal <= 0.0) {
        return std::nullopt;
    }
    return PowerRatioToDb(signal / std::max(noise, 1.0));
}

}  // namespace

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
    std::string line = Printable(input) + ": " + Duration(summary.samples) + " of sound, " +
                       GroupedDigits(summary.bytes) + " bytes, ";
    const std::optional<double> snr = SignalToNoiseDb(summary);
    line += snr ? Decibels(*snr) : "silent";
    if (summary.cut && summary.samples == 0) {
        line += "; cut all " + Duration(summary.cut->first + summary.cut->second);
    } else if (summary.cut) {
        line += "; cut " + Duration(summary.cut->first) + " at the start, " + Duration(summary.cut->second) +
                " at the end";
    }
    if (summary.gainDb) {
        char gain[32];
        // "+0.0", never "-0.0": a level that changed nothing.
        std::snprintf(gain, sizeof gain, "%+.1f dB", std::round(*summary.gainDb * 10.0) / 10.0 + 0.0);
        line += std::string("; gain ") + gain;
    }
    if (const std::optional<double> weighted = WeightedSignalToNoiseDb(summary); snr && weighted) {
        line += "; weighted SNR " + Decibels(*weighted);
    }
    return line;
}

}  // namespace tonvelk
