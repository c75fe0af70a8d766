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
std::string Shortest(double figure)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", figure);
    return text;
}

// -19.2: a loudness or a peak to the tenth.
std::string Tenths(double decibels)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", decibels);
    return text;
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
bool MovedTowardsAim(const std::optional<LoudnessAim>& aim, Shaping& shaping, const PlayedPeak& played,
                     LoudnessTries& tries)
{
    const std::optional<double> lufs = played.Lufs();
    if (!aim || !lufs || tries.count >= kLoudnessTries) {
        return false;
    }
    const double missing = aim->targetLufs - *lufs;
    const double levelDb = FactorToDb(shaping.level);
    if (std::abs(missing) <= kLoudnessToleranceLu / 2 || (missing > 0 && shaping.level >= aim->highestLevel)) {
        return false;
    }
    double gained = 1.0;  // LU per dB of level
    if (tries.last && levelDb != tries.last->first) {
        gained = std::clamp((*lufs - tries.last->second) / (levelDb - tries.last->first), 0.1, 1.0);
    }
    ++tries.count;
    // Little gained: the gain is held down through most of the sound. A
    // faster release lets it up between the peaks; the slope starts anew.
    LimiterSetting& limit = *shaping.limit;
    if (missing > 0 && gained < kLittleGained && limit.releaseMs > kShortestReleaseMs) {
        limit.releaseMs = std::max(kShortestReleaseMs, limit.releaseMs / 3.0);
        tries.last.reset();
        return true;
    }
    tries.last = {levelDb, *lufs};
    shaping.level = std::min(aim->highestLevel, static_cast<float>(DbToFactor(levelDb + missing / gained)));
    return true;
}

// The factor of a level given in decibels (--gain), 1 for any other.
float GivenGain(const LevelChoice& level)
{
    const GainLevel* gain = std::get_if<GainLevel>(&level);
    return gain != nullptr ? GainFactor(gain->db) : 1.0f;
}

// Meters of the true peak disagree by a few tenths of a dB where a sound
// reaches the top of the band: how much of it each keeps changes the wave's
// shape between the samples (a resampler flat to 3.8 kHz finds 0.3 dB more
// in a noise burst than one flat to 3.99). Held this far below the ceiling
// by the converter's own meter, which keeps all of it, a true peak stays
// within the ceiling by any of them.
constexpr double kTruePeakMarginDb = 0.5;

double CeilingMagnitude(bool truePeak = false)
{
    return DbToFactor(kNormalPeakDb - (truePeak ? kTruePeakMarginDb : 0.0));
}

}  // namespace

bool LeftSilent(const EncodeOptions& options, const SignalScan& scan)
{
    return AimsAtAMeasure(options.level) && scan.Silent();
}

Metering MeteringFor(const EncodeOptions& options)
{
    if (std::holds_alternative<LoudnessLevel>(options.level)) {
        return Metering::TruePeak;
    }
    return std::holds_alternative<NormalizeLevel>(options.level) ? Metering::Loudness : Metering::None;
}

float LevelFor(const EncodeOptions& options, const SignalScan& scan)
{
    if (LeftSilent(options, scan)) {
        return 1.0f;
    }
    if (std::holds_alternative<NormalizeLevel>(options.level)) {
        return NormalizingFactor(scan.Peak());
    }
    if (const LoudnessLevel* loudness = std::get_if<LoudnessLevel>(&options.level)) {
        const LoudnessMeter& meter = *scan.Loudness();
        return LoudnessFactor(meter.IntegratedLufsAimingAt(loudness->lufs), loudness->lufs, meter.TruePeak());
    }
    return GivenGain(options.level);
}

float TrimSilence(const EncodeOptions& options, const SignalScan& scan)
{
    const TrimChoice trim = options.trim.value_or(TrimChoice{});
    const auto threshold = static_cast<float>(DbToFactor(trim.db));
    return trim.belowPeak ? scan.Peak() * threshold : threshold;
}

bool PeakCeiling::Holds(double peak) const
{
    return peak <= CeilingMagnitude(truePeak_);
}

float PeakCeiling::Lowered(float level, double peak)
{
    // The played peak does not follow the level exactly (other codes win at
    // another level), hence the margin, 2% at first and doubling.
    const double margin = std::max(0.5, 1.0 - 0.02 * std::pow(2.0, tries_++));
    return level * static_cast<float>(std::min(CeilingMagnitude(truePeak_) / peak, 1.0) * margin);
}

ShapedInput::ShapedInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                         const WarningSink& warn)
    : audio_(std::move(audio)), source_(source), options_(options), warn_(warn)
{
    // Until a measuring read knows better: the gain given, if any.
    shaping_.level = GivenGain(options.level);
}

bool ShapedInput::NeedsMeasuring() const
{
    return AimsAtAMeasure(options_.level) || options_.trim;
}

ConversionSummary ShapedInput::EncodeInto(OutputFile& out, const ReadProgress& measuring, const ReadProgress& encoding)
{
    Measure(measuring);
    // A stream cannot start over: a level that aims at a peak is tried out
    // first, to nowhere. A file starts over itself when it must.
    if (!out.Restartable()) {
        SettleLevel();
        TellShortfalls();
    }
    const ConversionSummary summary = EncodeWithinCeiling(
        [&out](std::span<const std::uint8_t> bytes) { out.Write(bytes); }, [&out] { out.Restart(); }, encoding);
    if (!measured_) {
        readShortfall_ = audio_->Shortfall();
    }
    TellShortfalls();
    return summary;
}

void ShapedInput::Settle()
{
    Measure({});
    SettleLevel();
}

void ShapedInput::Measure(const ReadProgress& progress)
{
    if (measured_ || !NeedsMeasuring()) {
        return;
    }
    const TrimChoice trim = options_.trim.value_or(TrimChoice{});
    // Exact for the absolute threshold as given, the common case.
    SignalScan scan(static_cast<float>(DbToFactor(trim.db)), MeteringFor(options_), trim.belowPeak);
    shaping_.firstRead = tonvelk::Measure(*audio_, scan, progress);
    measured_ = true;
    readShortfall_ = audio_->Shortfall();
    TellShortfalls();
    Reopen();
    shaping_.level = LevelFor(options_, scan);
    if (options_.trim) {
        const float silence = TrimSilence(options_, scan);
        shaping_.keep = TrimmedRange(scan, silence);
        shaping_.sound = scan.SoundAbove(silence).value_or(SampleRange{});
        // Below the peak, the threshold moves with the level: no edge passes it.
        shaping_.quietEdges = !trim.belowPeak;
        if (scan.Samples() != 0 && shaping_.keep->begin == shaping_.keep->end) {
            const std::string threshold =
                trim.belowPeak ? "nothing but digital silence" : "nothing reaches " + Shortest(trim.db) + " dBFS";
            warn_(AsWarning("it is silent throughout (" + threshold + "); the output is empty"));
        }
    }
    // Silence stays as it is: no level to settle, no loudness to aim at.
    leftSilent_ = LeftSilent(options_, scan);
    if (AimsAtAMeasure(options_.level) && !leftSilent_) {
        const LoudnessLevel* loudness = std::get_if<LoudnessLevel>(&options_.level);
        ceiling_.emplace(loudness != nullptr);
        if (loudness != nullptr) {
            aim_ = LoudnessAim{loudness->lufs, LimitedPeakFactor(scan.Loudness()->TruePeak())};
            shaping_.limit = LimiterSetting{static_cast<float>(CeilingMagnitude(true))};
        }
    }
}

void ShapedInput::Reopen()
{
    // Every later opening reads the same header: its warnings were given.
    audio_.reset();
    source_.Seek(0);
    audio_ = OpenAudioInput(source_, options_.strict, [](const std::string&) {});
}

// What --report tells of the shaping: what trimming cut at either end, and
// the level applied (when one was asked for).
ConversionSummary ShapedInput::Summary() const
{
    ConversionSummary summary;
    if (options_.trim) {
        const SampleRange keep = shaping_.keep.value_or(SampleRange{});
        const std::uint64_t samples = shaping_.firstRead ? shaping_.firstRead->samples : 0;
        summary.cut = {keep.begin, samples - keep.end};
    }
    if (ChangesLevel(options_.level)) {
        summary.gainDb = FactorToDb(static_cast<double>(shaping_.level));
    }
    summary.leftSilent = leftSilent_;
    summary.achieved = achieved_;
    return summary;
}

ConversionSummary ShapedInput::EncodeWithinCeiling(const ByteWriter& write, const std::function<void()>& restart,
                                                   const ReadProgress& progress)
{
    LoudnessTries tries;
    for (;;) {
        ConversionSummary summary = Summary();
        std::optional<PlayedPeak> played;
        if (ceiling_) {
            played.emplace(ceiling_->TruePeak());
        }
        const std::unique_ptr<EncodingStage> encoder =
            MakeEncodingStage(options_.encoder, options_.noise, [&](std::span<const std::uint8_t> bytes) {
                write(bytes);
                summary.bytes += bytes.size();
                if (played) {
                    played->Take(bytes);
                }
            });
        SummarizingStage summarizing(*encoder, summary);
        ConvertInto(*audio_, shaping_, summarizing, progress);
        if (!played) {
            return summary;
        }
        if (ceiling_->Holds(played->Peak())) {
            if (!MovedTowardsAim(aim_, shaping_, *played, tries)) {
                Settled(*played);
                summary.achieved = achieved_;
                return summary;
            }
        } else if (shaping_.limit) {
            shaping_.limit->ceiling = ceiling_->Lowered(shaping_.limit->ceiling, played->Peak());
        } else {
            shaping_.level = ceiling_->Lowered(shaping_.level, played->Peak());
        }
        Reopen();
        restart();
    }
}

void ShapedInput::SettleLevel()
{
    if (!ceiling_) {
        return;
    }
    // The same samples give the same codes: the level that held here holds
    // for the encoding that follows.
    EncodeWithinCeiling([](std::span<const std::uint8_t>) {}, [] {}, {});
    Reopen();
    ceiling_.reset();
}

// What the device plays at the settled level, and what --loudness says of it.
void ShapedInput::Settled(const PlayedPeak& played)
{
    if (!aim_) {
        return;
    }
    achieved_ = ConversionSummary::Loudness{played.Lufs(), FactorToDb(played.Peak())};
    const std::optional<double> lufs = achieved_->lufs;
    if (!lufs || std::abs(*lufs - aim_->targetLufs) <= kLoudnessToleranceLu) {
        return;
    }
    const std::string reached = "reached " + Tenths(*lufs) + " LUFS of " + Shortest(aim_->targetLufs) + ": ";
    if (*lufs > aim_->targetLufs) {
        loudnessShortfall_ = reached + "the level found no loudness nearer the target";
    } else if (shaping_.level >= aim_->highestLevel) {
        loudnessShortfall_ = reached + "its peaks would need more than " + std::to_string(kMaxLimitingDb) +
                             " dB of limiting to stay below " + std::to_string(kNormalPeakDb) +
                             " dBTP; converted at the loudest level within that";
    } else {
        loudnessShortfall_ = reached + "the limiter that keeps it below " + std::to_string(kNormalPeakDb) +
                             " dBTP takes away what more level would add; converted at the loudest level found";
    }
}

void ShapedInput::TellShortfalls()
{
    for (std::string* shortfall : {&readShortfall_, &loudnessShortfall_}) {
        if (!shortfall->empty()) {
            warn_(AsWarning(*shortfall));
            shortfall->clear();
        }
    }
}

}  // namespace tonvelk
