#include "stages/ShapedInput.h"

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
double PlayedPeakOf(ShapedInput& input, const EncodeOptions& options, bool truePeak,
                    const std::function<void()>& reopen)
{
    PlayedPeak played(truePeak);
    const std::unique_ptr<EncodingStage> encoder =
        MakeEncodingStage(options.encoder, [&played](std::span<const std::uint8_t> bytes) { played.Take(bytes); });
    input.audio->ConvertInto(*encoder, input.shaping);
    reopen();
    return played.Peak();
}

}  // namespace

ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn)
{
    ShapedInput input{std::move(audio), {}};
    const bool peakTarget = options.normalize || options.loudnessLufs;
    if (!peakTarget && !options.trim) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    SignalScan scan(static_cast<float>(std::pow(10.0, options.trimDb / 20.0)), options.loudnessLufs.has_value());
    input.audio->Scan(scan);
    // Every later opening reads the same header: its warnings were given.
    const auto reopen = [&] {
        input.audio.reset();
        source.Seek(0);
        input.audio = OpenAudioInput(source, options.strict, [](const std::string&) {});
    };
    reopen();
    input.shaping.samples = scan.Samples();
    if (options.trim) {
        input.shaping.keep = TrimmedRange(scan);
        if (scan.Samples() != 0 && !scan.Sound()) {
            warn("warning: it is silent throughout (nothing reaches " + Decibels(options.trimDb) +
                 " dBFS); the output is empty");
        }
    }
    input.shaping.level = LevelFor(options, scan);
    if (!peakTarget || scan.Peak() == 0.0f) {
        return input;
    }
    // The codes overshoot at steep edges (a square wave's, say), so the
    // level that puts the samples' peak at the ceiling may put the played
    // peak past it. Each trial brings the level down by the overshoot, and
    // after a few by at least half, so it ends.
    const double ceiling = std::pow(10.0, kNormalPeakDb / 20.0);
    const bool truePeak = options.loudnessLufs.has_value();
    for (int attempt = 0;; ++attempt) {
        const double peak = PlayedPeakOf(input, options, truePeak, reopen);
        if (peak <= ceiling) {
            return input;
        }
        const double atLeast = std::max(0.5, 1.0 - 0.001 * std::pow(2.0, attempt));
        input.shaping.level *= static_cast<float>(std::min(ceiling / peak, atLeast));
    }
}

}  // namespace tonvelk
