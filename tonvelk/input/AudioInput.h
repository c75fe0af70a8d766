#pragma once

#include "common/ConversionError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tonvelk {

class ByteSource;

// The 16-bit samples of an input that is 16-bit mono 8000 Hz PCM, streamed
// byte for byte.
class ExactSamples {
public:
    // Fills `out` with the next 16-bit samples; returns how many, 0 at the end.
    virtual std::size_t ReadPcm16(std::span<std::int16_t> out) = 0;

protected:
    ~ExactSamples() = default;
};

// An input opened by the reader that suits it, its header already checked: a
// source of samples that says what they are and how far it has read. What
// becomes of the samples is for its caller to decide.
class AudioInput {
public:
    virtual ~AudioInput() = default;

    virtual double Rate() const = 0;
    virtual std::size_t Channels() const = 0;
    // The frames the file states it holds, where it states them exactly.
    virtual std::optional<std::uint64_t> StatedFrames() const = 0;
    virtual std::uint64_t FramesRead() const = 0;
    // How far into the file's bytes reading has got, of Size().
    virtual std::uint64_t BytesRead() const = 0;
    virtual std::uint64_t Size() const = 0;

    // The input's 16-bit samples when it is 16-bit mono 8000 Hz PCM, null
    // otherwise. Either way its samples may be read by ReadFrames.
    virtual ExactSamples* Exact() { return nullptr; }
    // Fills `out` with whole interleaved float frames (full scale at +-1), at
    // most out.size() / Channels() of them; returns how many, 0 at the end.
    virtual std::size_t ReadFrames(std::span<float> out) = 0;

    // Once read to the end: how the audio fell short of what the file
    // states, in words that follow "warning: ", or empty when it did not.
    virtual std::string Shortfall() const = 0;
};

// Picks the reader for `source` and opens it, or refuses the input:
// - a RIFF WAVE file goes to our WAV reader first. It refuses a damaged file
//   itself, so no other reader gets to read it leniently; 16-bit mono
//   8000 Hz PCM it streams itself, byte for byte as ever;
// - a WAV file in any other format, and every other file, goes to libsndfile;
// - with `strict`, only 16-bit mono 8000 Hz PCM WAV is taken, and every other
//   input refused with the WAV reader's reason.
// A file that holds less audio than it claims (a data chunk past the file's
// end, a cut-off FLAC, Ogg or MP3 file, ...) is read as far as it goes: a WAV
// data chunk that claims too much is reported to `warn` here, a shortfall
// found while reading by Shortfall(). One that holds none of the audio it
// claims is refused as damaged.
std::unique_ptr<AudioInput> OpenAudioInput(ByteSource& source, bool strict, const WarningSink& warn);

}  // namespace tonvelk
