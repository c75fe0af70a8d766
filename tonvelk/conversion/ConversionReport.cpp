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

std::string SignalToNoise(const ConversionSummary& summary)
{
    const std::optional<double> decibels = SignalToNoiseDb(summary);
    if (!decibels) {
        return "silent";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", *decibels);
    return text;
}

}  // namespace

std::optional<double> SignalToNoiseDb(const ConversionSummary& summary)
{
    if (summary.signalEnergy <= 0.0) {
        return std::nullopt;
    }
    // An exact copy counts as noise of one step, so the figure stays finite.
    const double noise = std::max(static_cast<double>(summary.squaredError), 1.0);
    return PowerRatioToDb(summary.signalEnergy / noise);
}

std::string ReportLine(const std::string& input, const ConversionSummary& summary)
{
    std::string line = Printable(input) + ": " + Duration(summary.samples) + " of sound, " +
                       GroupedDigits(summary.bytes) + " bytes, " + SignalToNoise(summary);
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
    if (summary.achieved) {
        char loudness[96];
        const double truePeak = std::max(summary.achieved->truePeakDb, -999.9);
        if (summary.achieved->lufs) {
            std::snprintf(loudness, sizeof loudness, "; loudness %.1f LUFS, true peak %.1f dBTP",
                          *summary.achieved->lufs, truePeak);
        } else {
            std::snprintf(loudness, sizeof loudness, "; loudness silent, true peak %.1f dBTP", truePeak);
        }
        line += loudness;
    }
    return line;
}

}  // namespace tonvelk
