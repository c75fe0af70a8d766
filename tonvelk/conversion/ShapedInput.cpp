#include "conversion/ShapedInput.h"

#include "common/Decibels.h"
#include "common/SoundLevels.h"
#include "conversion/EncodeOptions.h"
#include "conversion/SummarizingStage.h"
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
        const double target = *options.loudnessLufs;
        return LoudnessFactor(meter.IntegratedLufsAimingAt(target), target, meter.TruePeak());
    }
    return GainFactor(options.gainDb);
}

// What --report tells of the shaping: what trimming cut at either end, and
// the level applied (when one was asked for).
ConversionSummary ShapingSummary(const EncodeOptions& options, const Shaping& shaping)
{
    ConversionSummary summary;
    if (options.trim) {
        const SampleRange keep = shaping.keep.value_or(SampleRange{});
        const std::uint64_t samples = shaping.firstRead ? shaping.firstRead->samples : 0;
        summary.cut = {keep.begin, samples - keep.end};
    }
    if (options.normalize || options.loudnessLufs || options.gainDb != 0.0) {
        summary.gainDb = FactorToDb(static_cast<double>(shaping.level));
    }
    return summary;
}

void Reopen(ShapedInput& input)
{
    input.audio.reset();
    input.audio = input.reopen();
}

double CeilingMagnitude()
{
    return DbToFactor(kNormalPeakDb);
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
                       const WarningSink& warn, const ReadProgress& progress)
{
    ShapedInput input{std::move(audio), {}, {}, {}};
    if (!NeedsMeasuring(options)) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    SignalScan scan(static_cast<float>(DbToFactor(options.trimDb)), options.loudnessLufs.has_value());
    input.shaping.firstRead = Measure(*input.audio, scan, progress);
    if (const std::string shortfall = input.audio->Shortfall(); !shortfall.empty()) {
        warn(AsWarning(shortfall));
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
            warn(AsWarning("it is silent throughout (nothing reaches " + Decibels(options.trimDb) +
                           " dBFS); the output is empty"));
        }
    }
    input.shaping.level = LevelFor(options, scan);
    const bool aimsAtAPeak = options.normalize || options.loudnessLufs;
    if (aimsAtAPeak && scan.Peak() != 0.0f) {
        input.ceiling.emplace(options.loudnessLufs.has_value());
    }
    return input;
}

ConversionSummary EncodeWithinCeiling(ShapedInput& input, const EncodeOptions& options, const ByteWriter& write,
                                      const std::function<void()>& restart, const ReadProgress& progress)
{
    for (;;) {
        ConversionSummary summary = ShapingSummary(options, input.shaping);
        std::optional<PlayedPeak> played;
        if (input.ceiling) {
            played.emplace(input.ceiling->TruePeak());
        }
        const std::unique_ptr<EncodingStage> encoder =
            MakeEncodingStage(options.encoder, options.noise, [&](std::span<const std::uint8_t> bytes) {
                write(bytes);
                summary.bytes += bytes.size();
                if (played) {
                    played->Take(bytes);
                }
            });
        SummarizingStage summarizing(*encoder, summary);
        ConvertInto(*input.audio, input.shaping, summarizing, progress);
        if (!played || input.ceiling->Holds(played->Peak())) {
            return summary;
        }
        input.shaping.level = input.ceiling->Lowered(input.shaping.level, played->Peak());
        Reopen(input);
        restart();
    }
}

void SettleLevel(ShapedInput& input, const EncodeOptions& options)
{
    if (!input.ceiling) {
        return;
    }
    // The same samples give the same codes: the level that held here holds
    // for the encoding that follows.
    EncodeWithinCeiling(input, options, [](std::span<const std::uint8_t>) {}, [] {});
    Reopen(input);
    input.ceiling.reset();
}

}  // namespace tonvelk
