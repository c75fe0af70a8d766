#pragma once

#include "common/ConversionError.h"
#include "common/SoundLevels.h"
#include "stages/EncodingStage.h"
#include "stages/SummarizingStage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvelk {

// How a sound file is encoded.
struct EncodeOptions {
    // Take only 16-bit mono 8000 Hz PCM WAV, refusing everything else.
    bool strict = false;
    EncoderKind encoder = EncoderKind::High;
    NoiseShaping noise = NoiseShaping::Shaped;  // for the searches (High, Best)
    // The level: `gainDb` decibels, or with `normalize` the highest peak of
    // the 8000 Hz signal brought to -1 dBFS, or with `loudnessLufs` its
    // integrated loudness brought to that many LUFS. One of them at most.
    double gainDb = 0.0;
    bool normalize = false;
    std::optional<double> loudnessLufs;
    // Drop the quiet (below `trimDb` dBFS) at the start and at the end.
    bool trim = false;
    double trimDb = kSilenceDb;
};

// One conversion: what to read, what to do, where to write.
struct ConversionRequest {
    enum class Action {
        Encode,  // a sound file into headerless 4-bit ADPCM
        Decode,  // 4-bit ADPCM into a 16-bit mono 8000 Hz WAV file
    };
    Action action = Action::Encode;
    std::string input;
    // "-" for standard output, or a path (see OpenOutputFile).
    std::string output;
    EncodeOptions options;  // for Encode
    // A warning ends the conversion as a failure (ExitStatus::Warned)
    // before the output is committed.
    bool failOnWarning = false;
};

// How a conversion ended.
struct ConversionOutcome {
    ExitStatus status = ExitStatus::Success;
    // Why it failed, worded to follow "tonvelk.exe: INPUT: "; empty on success.
    std::string reason;
    // What it worked around, each worded like a reason; given on success only.
    std::vector<std::string> warnings;
    // What came out, for --report (an encoding's only).
    ConversionSummary summary;
};

// Told the share of the whole work done, from 0 to 1, never less than it was
// told before: at most once a block of samples, and 1 once the output is
// complete. It is called on the thread that runs the conversion.
using ConversionProgress = std::function<void(double done)>;

// Runs one conversion to its end. Every failure becomes the outcome's status
// and one-line reason, nothing is thrown; a file output is then neither
// created nor changed, while a stream keeps what it was sent. A conversion
// holds no state outside itself, so several may run at once on their own
// threads.
ConversionOutcome RunConversion(const ConversionRequest& request, const ConversionProgress& progress = {});

// The two actions RunConversion runs, throwing ConversionError (and
// std::bad_alloc) instead. EncodeSoundFile mixes to mono and resamples to
// 8000 Hz as needed, gives problems it works around to `warn`, and returns
// what came out.
ConversionSummary EncodeSoundFile(const std::string& input, const std::string& output, const EncodeOptions& options,
                                  const WarningSink& warn, const ConversionProgress& progress = {});
void DecodeAdpcmFile(const std::string& input, const std::string& output, const ConversionProgress& progress = {});

}  // namespace tonvelk
