#include "ShapedInput.h"

#include "Conversion.h"
#include "input/ByteSource.h"
#include "common/SoundLevels.h"
#include "stages/Level.h"
#include "stages/SignalScan.h"
#include "stages/Trim.h"

namespace tonvelk {

bool NeedsMeasuring(const EncodeOptions& options)
{
    return options.normalize || options.trim;
}

ShapedInput ShapeInput(std::unique_ptr<AudioInput> audio, ByteSource& source, const EncodeOptions& options,
                       const WarningSink& warn, const ReadProgress& progress)
{
    ShapedInput input{std::move(audio), {}};
    if (!NeedsMeasuring(options)) {
        input.shaping.level = GainFactor(options.gainDb);
        return input;
    }
    SignalScan scan;
    input.shaping.firstRead = Measure(*input.audio, scan, progress);
    if (const std::string shortfall = input.audio->Shortfall(); !shortfall.empty()) {
        warn("warning: " + shortfall);
    }
    // The second opening reads the same header: its warnings were given.
    input.audio.reset();
    source.Seek(0);
    input.audio = OpenAudioInput(source, options.strict, [](const std::string&) {});
    input.shaping.level = options.normalize ? NormalizingFactor(scan.Peak()) : GainFactor(options.gainDb);
    if (options.trim) {
        input.shaping.keep = TrimmedRange(scan);
        if (scan.Samples() != 0 && !scan.Sound()) {
            warn("warning: it is silent throughout (nothing reaches " + std::to_string(kSilenceDb) +
                 " dBFS); the output is empty");
        }
    }
    return input;
}

}  // namespace tonvelk
