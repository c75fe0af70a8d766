#pragma once

#include "input/ByteSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tonvelk {

struct SoundFileIo;

// libsndfile's code for a failed allocation (SFE_MALLOC_FAILED). Its error
// codes beyond the few public SF_ERR_* are not in its header, but they are
// numbered in a fixed order that has not changed in its releases.
constexpr int kLibraryOutOfMemory = 17;

// Reads any sound file libsndfile knows (WAV in every layout, AIFF, FLAC, Ogg
// Vorbis and Opus, MP3, ...) from a ByteSource, as interleaved float frames
// with full scale at +-1. The constructor refuses what libsndfile cannot open,
// and an implausible sample rate, with a ConversionError in plain words;
// ReadFrames refuses audio that turns out damaged further in.
//
// It also keeps count against the length the file states, where that length
// is known exactly, so a cut-off file can be told from a whole one: see
// Shortfall().
class SoundFileReader {
public:
    explicit SoundFileReader(ByteSource& source);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    std::size_t Channels() const { return channels_; }
    double Rate() const { return rate_; }
    // The number of frames libsndfile finds in the file (for uncompressed
    // audio, trimmed to what the file holds), or -1 when it cannot say.
    std::int64_t DeclaredFrames() const { return declaredFrames_; }
    // The frames the file states it holds, where that is known exactly;
    // -1 otherwise.
    std::int64_t StatedFrames() const { return claimedFrames_; }
    std::uint64_t FramesRead() const { return framesRead_; }

    // Fills `out` with whole frames, at most out.size() / Channels() of them;
    // returns how many, 0 at the end. Never a NaN, an infinity or a value
    // beyond +-1e20. At the end, a file that claims audio of which nothing
    // decodes is refused as damaged.
    std::size_t ReadFrames(std::span<float> out);

    // Once ReadFrames has returned 0: how the audio fell short of what the
    // file states, in words that follow "warning: " ("the file claims 1000
    // samples but holds only 500; ..."), or empty when it did not.
    std::string Shortfall() const;

private:
    // One libsndfile read into `out`: frames read, or 0 or less at the end or
    // on an error.
    std::int64_t ReadFromLibrary(std::span<float> out);
    // What a decoding error means: the end of a cut-off file, or damage.
    void OnDecodingError();
    void CheckAtTheEnd() const;

    std::unique_ptr<ByteSource> afterTags_;
    std::unique_ptr<SoundFileIo> io_;
    void* file_ = nullptr;  // SNDFILE*
    std::size_t channels_ = 0;
    double rate_ = 0;
    std::int64_t declaredFrames_ = -1;
    // The frames the file states it holds, or -1 where that is not known
    // exactly.
    std::int64_t claimedFrames_ = -1;
    std::uint64_t framesRead_ = 0;
    bool endsPartWay_ = false;  // its audio stops short of the file's end
    bool ended_ = false;
    bool mayHoldFloats_ = false;  // stored as floats: any value at all
    std::uint64_t nonFinite_ = 0;  // of those, infinities and NaNs TameFloats replaced
    bool readsShorts_ = false;  // stored in 16 bits or fewer
    std::vector<std::int16_t> shorts_;
};

}  // namespace tonvelk
