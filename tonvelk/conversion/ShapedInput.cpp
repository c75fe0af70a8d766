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

// -19.2: a loudness or a peak to the tenth.
std::string Tenths(double decibels)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", decibels);
    return text;
}

// What --report tells of the shaping: what trimming cut at either end, and
// the level applied (when one was asked for).
ConversionSummary ShapingSummary(const EncodeOptions& options, const Shaping& shaping, bool leftSilent)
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
    summary.leftSilent = leftSilent;
    return summary;
}

// A loudness short of the target by more than this is not reached.
constexpr double kLoudnessToleranceLu = 1.0;
// How many times a loudness that missed the target moves the level (or
// quickens the limiter's release).
constexpr int kLoudnessTries = 10;
// LU per dB of level below which the limiter's release is too slow.
constexpr double kLittleGained = 0.5;

// The tries at moving the level towards the loudness aimed at. Into the
// limiter a raise gains less loudness than its decibels, so each raise goes
// by how much the one before gained (a secant step).
struct LoudnessTries {
    int count = 0;
    // The level (dB) and loudness (LUFS) of the try before, once there was one.
    std::optional<std::pair<double, double>> last;
};

// After a try that played `played`: whether the loudness misses the aim by
// more than half the tolerance, with room left to move the level that way
// (a short sound trimmed may measure louder than the whole did); if so the
// level moves, or the limiter's release quickens.
bool MovedTowardsAim(ShapedInput& input, const PlayedPeak& played, LoudnessTries& tries)
{
    const std::optional<double> lufs = played.Lufs();
    if (!input.aim || !lufs || tries.count >= kLoudnessTries) {
        return false;
    }
    const double missing = input.aim->targetLufs - *lufs;
    const double levelDb = FactorToDb(input.shaping.level);
    if (std::abs(missing) <= kLoudnessToleranceLu / 2 || (missing > 0 && input.shaping.level >= input.aim->highestLevel)) {
        return false;
    }
    double gained = 1.0;  // LU per dB of level
    if (tries.last && levelDb != tries.last->first) {
        gained = std::clamp((*lufs - tries.last->second) / (levelDb - tries.last->first), 0.1, 1.0);
    }
    ++tries.count;
    // Little gained: the gain is held down through most of the sound. A
    // faster release lets it up between the peaks; the slope starts anew.
    LimiterSetting& limit = *input.shaping.limit;
    if (missing > 0 && gained < kLittleGained && limit.releaseMs > kShortestReleaseMs) {
        limit.releaseMs = std::max(kShortestReleaseMs, limit.releaseMs / 3.0);
        tries.last.reset();
        return true;
    }
    tries.last = {levelDb, *lufs};
    input.shaping.level = std::min(input.aim->highestLevel, static_cast<float>(DbToFactor(levelDb + missing / gained)));
    return true;
}

// What the device plays at the settled level, and what --loudness says of it.
void Settled(ShapedInput& input, const PlayedPeak& played)
{
    if (!input.aim) {
        return;
    }
    input.achieved = ConversionSummary::Loudness{played.Lufs(), FactorToDb(played.Peak())};
    const std::optional<double> lufs = input.achieved->lufs;
    if (!lufs || std::abs(*lufs - input.aim->targetLufs) <= kLoudnessToleranceLu) {
        return;
    }
    const std::string reached = "reached " + Tenths(*lufs) + " LUFS of " + Decibels(input.aim->targetLufs) + ": ";
    if (*lufs > input.aim->targetLufs) {
        input.shortfall = reached + "the level found no loudness nearer the target";
    } else if (input.shaping.level >= input.aim->highestLevel) {
        input.shortfall = reached + "its peaks would need more than " + std::to_string(kMaxLimitingDb) +
                          " dB of limiting to stay below " + std::to_string(kNormalPeakDb) +
                          " dBTP; converted at the loudest level within that";
    } else {
        input.shortfall = reached + "the limiter that keeps it below " + std::to_string(kNormalPeakDb) +
                          " dBTP takes away what more level would add; converted at the loudest level found";
    }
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

bool LeftSilent(const EncodeOptions& options, const SignalScan& scan)
{
    return (options.normalize || options.loudnessLufs) && scan.Silent();
}

Metering MeteringFor(const EncodeOptions& options)
{
    if (options.loudnessLufs) {
        return Metering::TruePeak;
    }
    return options.normalize ? Metering::Loudness : Metering::None;
}

float LevelFor(const EncodeOptions& options, const SignalScan& scan)
{
    if (LeftSilent(options, scan)) {
        return 1.0f;
    }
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

float TrimSilence(const EncodeOptions& options, const SignalScan& scan)
{
    const auto threshold = static_cast<float>(DbToFactor(options.trimDb));
    return options.trimRelative ? scan.Peak() * threshold : threshold;
}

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
    ShapedInput input{std::move(audio), {}, {}, {}, {}, {}, {}, {}};
    if (!NeedsMeasuring(options)) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    // Exact for the absolute threshold as given, the common case.
    SignalScan scan(static_cast<float>(DbToFactor(options.trimDb)), MeteringFor(options), options.trimRelative);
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
    input.shaping.level = LevelFor(options, scan);
    if (options.trim) {
        const float silence = TrimSilence(options, scan);
        input.shaping.keep = TrimmedRange(scan, silence);
        input.shaping.sound = scan.SoundAbove(silence).value_or(SampleRange{});
        // Below the peak, the threshold moves with the level: no edge passes it.
        input.shaping.quietEdges = !options.trimRelative;
        if (scan.Samples() != 0 && input.shaping.keep->begin == input.shaping.keep->end) {
            const std::string threshold = options.trimRelative ? "nothing but digital silence"
                                                               : "nothing reaches " + Decibels(options.trimDb) + " dBFS";
            warn(AsWarning("it is silent throughout (" + threshold + "); the output is empty"));
        }
    }
    // Silence stays as it is: no level to settle, no loudness to aim at.
    input.leftSilent = LeftSilent(options, scan);
    const bool aimsAtAPeak = (options.normalize || options.loudnessLufs) && !input.leftSilent;
    if (aimsAtAPeak) {
        input.ceiling.emplace(options.loudnessLufs.has_value());
    }
    if (aimsAtAPeak && options.loudnessLufs) {
        const LoudnessMeter& meter = *scan.Loudness();
        input.aim = LoudnessAim{*options.loudnessLufs, LimitedPeakFactor(meter.TruePeak())};
        input.shaping.limit = LimiterSetting{static_cast<float>(CeilingMagnitude())};
    }
    return input;
}

ConversionSummary EncodeWithinCeiling(ShapedInput& input, const EncodeOptions& options, const ByteWriter& write,
                                      const std::function<void()>& restart, const ReadProgress& progress)
{
    LoudnessTries tries;
    for (;;) {
        ConversionSummary summary = ShapingSummary(options, input.shaping, input.leftSilent);
        summary.achieved = input.achieved;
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
        if (!played) {
            return summary;
        }
        if (input.ceiling->Holds(played->Peak())) {
            if (!MovedTowardsAim(input, *played, tries)) {
                Settled(input, *played);
                summary.achieved = input.achieved;
                return summary;
            }
        } else if (input.shaping.limit) {
            input.shaping.limit->ceiling = input.ceiling->Lowered(input.shaping.limit->ceiling, played->Peak());
        } else {
            input.shaping.level = input.ceiling->Lowered(input.shaping.level, played->Peak());
        }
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
