#include "ShapedInput.h"

#include "Conversion.h"
#include "common/SoundLevels.h"
#include "input/ByteSource.h"
#include "stages/Level.h"
#include "stages/PlayedPeak.h"
#include "stages/SignalScan.h"
#include "stages/Trim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tonvelk {
namespace {

// -60, -40.5: as few digits as the figure needs.
std::string Decibels(double decibels)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", decibels);
    return text;
}

// The level the options ask for, from what the first read measured.
float LevelFor(const EncodeOptions& options, const SignalScan& scan)
{
    if (options.normalize) {
        return NormalizingFactor(scan.Peak());
    }
    if (options.loudnessLufs) {
        const LoudnessMeter& meter = *scan.Loudness();
        return LoudnessFactor(meter.IntegratedLufs(), *options.loudnessLufs, meter.TruePeak());
    }
    return GainFactor(options.gainDb);
}

// The peak of what the device plays of `input` converted with its shaping:
// the whole input encoded as the conversion will encode it (the same
// samples give the same codes) and decoded. The input is then opened anew.
double PlayedPeakOf(ShapedInput& input, const EncodeOptions& options)
{
    PlayedPeak played(input.ceiling->TruePeak());
    const std::unique_ptr<EncodingStage> encoder = MakeEncodingStage(
        options.encoder, options.noise, [&played](std::span<const std::uint8_t> bytes) { played.Take(bytes); });
    ConvertInto(*input.audio, input.shaping, *encoder);
    input.audio.reset();
    input.audio = input.reopen();
    return played.Peak();
}

double CeilingMagnitude()
{
    return std::pow(10.0, kNormalPeakDb / 20.0);
}

}  // namespace

bool NeedsMeasuring(const EncodeOptions& options)
{
    return options.normalize || options.loudnessLufs || options.trim;
}

bool PeakCeiling::Holds(double peak) const
{
    return peak <= CeilingMagnitude();
}

float PeakCeiling::Lowered(float level, double peak)
{
    // The played peak does not follow the level exactly (other codes win at
    // another level), hence the margin, 2% at first and doubling.
    const double margin = std::max(0.5, 1.0 - 0.02 * std::pow(2.0, tries_++));
    return level * static_cast<float>(std::min(CeilingMagnitude() / peak, 1.0) * margin);
}

ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn, const ReadProgress& progress, bool trialsFirst)
{
    ShapedInput input{std::move(audio), {}, {}, {}};
    if (!NeedsMeasuring(options)) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    SignalScan scan(static_cast<float>(std::pow(10.0, options.trimDb / 20.0)), options.loudnessLufs.has_value());
    input.shaping.firstRead = Measure(*input.audio, scan, progress);
    if (const std::string shortfall = input.audio->Shortfall(); !shortfall.empty()) {
        warn("warning: " + shortfall);
    }
    // Every later opening reads the same header: its warnings were given.
    input.reopen = [&source, strict = options.strict] {
        source.Seek(0);
        return OpenAudioInput(source, strict, [](const std::string&) {});
    };
    input.audio.reset();
    input.audio = input.reopen();
    if (options.trim) {
        input.shaping.keep = TrimmedRange(scan);
        if (scan.Samples() != 0 && !scan.Sound()) {
            warn("warning: it is silent throughout (nothing reaches " + Decibels(options.trimDb) +
                 " dBFS); the output is empty");
        }
    }
    input.shaping.level = LevelFor(options, scan);
    const bool aimsAtAPeak = options.normalize || options.loudnessLufs;
    if (aimsAtAPeak && scan.Peak() != 0.0f) {
        input.ceiling.emplace(options.loudnessLufs.has_value());
        while (trialsFirst) {
            const double peak = PlayedPeakOf(input, options);
            if (input.ceiling->Holds(peak)) {
                break;
            }
            input.shaping.level = input.ceiling->Lowered(input.shaping.level, peak);
        }
    }
    return input;
}

}  // namespace tonvelk
