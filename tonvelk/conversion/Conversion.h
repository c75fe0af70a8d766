#pragma once

#include "common/ConversionError.h"
#include "conversion/Analysis.h"
#include "conversion/ConversionSummary.h"
#include "conversion/EncodeOptions.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvelk {

// One conversion: what to read, what to do, where to write.
struct ConversionRequest {
    enum class Action {
        Encode,  // a sound file into headerless 4-bit ADPCM
        Decode,  // 4-bit ADPCM into a 16-bit mono 8000 Hz WAV file
        Analyze,  // a sound file measured, nothing written (no output)
    };
    Action action = Action::Encode;
    std::string input;
    // "-" for standard output, or a path (see OpenOutputFile).
    std::string output;
    EncodeOptions options;  // for Encode and Analyze
    // A warning ends the conversion as a failure (ExitStatus::Warned)
    // before the output is committed.
    bool failOnWarning = false;
    // Replace an existing OUTPUT that is a sound file or a link, decode a
    // file with a sound file's header, write 4-bit data to a terminal: what
    // is otherwise refused because it most likely destroys or garbles.
    bool force = false;
    // Not empty: an existing OUTPUT is never replaced, also one that appears
    // while the conversion runs; why, in words that follow "and ".
    std::string neverReplace;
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
    // What --analyze measured.
    std::optional<Analysis> analysis;
};

// Told the share of the whole work done, from 0 to 1, never less than it was
// told before: at most once a block of samples, and 1 once the output is
// complete. It is called on the thread that runs the conversion.
using ConversionProgress = std::function<void(double done)>;

// Runs one conversion to its end. Every failure becomes the outcome's status
// and one-line reason, nothing is thrown; a file output is then neither
// created nor changed, while a stream keeps what it was sent. Several may
// run at once on their own threads: what they share of the process (the
// temporary files to remove on a signal, standard error turned away while a
// library might write to it) is guarded where it is kept.
ConversionOutcome RunConversion(const ConversionRequest& request, const ConversionProgress& progress = {});

// Whether the conversion `action` would take the file at `path` as its input,
// as far as its start tells: a reader opens it as sound (Encode), or it
// carries no sound file's signature (Decode). Reads only its header; never
// throws. A file that cannot be read at all (no permission, gone) is not
// taken either; `whyUnreadable`, when given, then says why ("cannot be
// read: ...").
bool TakesAsInput(const std::string& path, ConversionRequest::Action action, std::string* whyUnreadable = nullptr);

}  // namespace tonvelk
