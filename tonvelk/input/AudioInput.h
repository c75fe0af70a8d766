#pragma once

#include "ConversionError.h"

#include <memory>

namespace tonvelk {

class ByteSource;
class EncodingStage;
class SignalScan;
struct Shaping;

// An input opened by the reader that suits it, its header already checked.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Converts the whole input into `encoder`, finishing it, with the level
    // and trimming `shaping` asks for.
    virtual void ConvertInto(EncodingStage& encoder, const Shaping& shaping) = 0;
    // Reads the whole input to measure its 8000 Hz mono signal into `scan`;
    // the input is then used up.
    virtual void Scan(SignalScan& scan) = 0;
};

// Picks the reader for `source` and opens it, or refuses the input:
// - a RIFF WAVE file goes to our WAV reader first. It refuses a damaged file
//   itself, so no other reader gets to read it leniently; 16-bit mono
//   8000 Hz PCM it streams itself, byte for byte as ever;
// - a WAV file in any other format, and every other file, goes to libsndfile;
// - with `strict`, only 16-bit mono 8000 Hz PCM WAV is taken, and every other
//   input refused with the WAV reader's reason.
// A file that holds less audio than it claims (a data chunk past the file's
// end, a cut-off FLAC, Ogg or MP3 file, ...) is read as far as it goes, with
// a warning to `warn` once converted; one that holds none of the audio it
// claims is refused as damaged.
std::unique_ptr<AudioInput> OpenAudioInput(ByteSource& source, bool strict, const WarningSink& warn);

}  // namespace tonvelk
