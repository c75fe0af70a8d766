#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tonvelk {

// Reads any sound file libsndfile knows (WAV in every layout, AIFF, FLAC, Ogg
// Vorbis and Opus, MP3, ...) from a ByteSource, as interleaved float frames
// with full scale at +-1. The constructor refuses what libsndfile cannot open
// with a ConversionError in plain words; ReadFrames refuses audio that turns
// out damaged further in.
class SoundFileReader {
public:
    explicit SoundFileReader(ByteSource& source);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    std::size_t Channels() const { return channels_; }
    double Rate() const { return rate_; }
    // The number of frames the file declares (it may hold fewer), or -1 when
    // the format does not say.
    std::int64_t DeclaredFrames() const { return declaredFrames_; }

    // Fills `out` with whole frames, at most out.size() / Channels() of them;
    // returns how many, 0 at the end. Never a NaN, an infinity or a value
    // beyond +-1000.
    std::size_t ReadFrames(std::span<float> out);

    // Sends the messages the libraries under libsndfile print on their own
    // (an MP3 decoder's warnings, for example) to /dev/null instead of
    // standard error, where the program's one-line reason must stay alone.
    // Call once at start-up; tests and fuzzers leave standard error as it is.
    static void SilenceLibraryMessages();

    struct Io;  // libsndfile's view of the ByteSource

private:
    // One libsndfile read into `out`: frames read, or 0 or less at the end or
    // on an error.
    std::int64_t ReadFromLibrary(std::span<float> out);

    std::unique_ptr<Io> io_;
    void* file_ = nullptr;  // SNDFILE*
    std::size_t channels_ = 0;
    double rate_ = 0;
    std::int64_t declaredFrames_ = -1;
    bool mayHoldFloats_ = false;  // stored as floats: any value at all
    bool readsShorts_ = false;    // stored in 16 bits or fewer
    std::vector<std::int16_t> shorts_;
};

}  // namespace tonvelk
