#include "stages/ShapedInput.h"

#include "input/ByteSource.h"
#include "stages/Level.h"
#include "stages/SignalScan.h"
#include "stages/Trim.h"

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

}  // namespace

ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn)
{
    ShapedInput input{std::move(audio), {}};
    if (!options.normalize && !options.trim) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    const SignalScan scan = input.audio->Scan(static_cast<float>(std::pow(10.0, options.trimDb / 20.0)));
    // The second opening reads the same header: its warnings were given.
    input.audio.reset();
    source.Seek(0);
    input.audio = OpenAudioInput(source, options.strict, [](const std::string&) {});
    input.shaping.samples = scan.Samples();
    input.shaping.level = options.normalize ? NormalizingFactor(scan.Peak()) : GainFactor(options.gainDb);
    if (options.trim) {
        input.shaping.keep = TrimmedRange(scan);
        if (scan.Samples() != 0 && !scan.Sound()) {
            warn("warning: it is silent throughout (nothing reaches " + Decibels(options.trimDb) +
                 " dBFS); the output is empty");
        }
    }
    return input;
}

}  // namespace tonvelk
