/*
 * Writes and reads whole sound files through libsndfile. Both writers open with OpenForWriting,
 * write everything in one call and hand the outcome to Close, which turns a short write into an
 * exception. ReadSound collects the samples block by block until a read returns no frames.
 */
#include "SoundFile.h"

#include <sndfile.h>
#include <stdexcept>

namespace tonvelk::fixtures {
namespace {

SNDFILE* OpenForWriting(const std::string& path, int format, int rate, int channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // With no handle to ask, a null argument gets the reason for the last failed open.
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    return file;
}

void Close(SNDFILE* file, const std::string& path, bool complete)
{
    // sf_close stands first so that the handle is released even when the write was incomplete.
    if (sf_close(file) != 0 || !complete) {
        throw std::runtime_error("cannot write all of " + path);
    }
}

}  // namespace

void WriteSound(const std::string& path, int format, const Sound& sound)
{
    SNDFILE* file = OpenForWriting(path, format, sound.rate, sound.channels);
    const auto frames = static_cast<sf_count_t>(sound.FrameCount());
    Close(file, path, sf_writef_float(file, sound.frames.data(), frames) == frames);
}

void WriteSound16(const std::string& path, int format, int rate, int channels, const std::vector<std::int16_t>& frames)
{
    SNDFILE* file = OpenForWriting(path, format, rate, channels);
    // Counts frames, not samples: 7 values in 2 channels make 3 frames, and the last value is not
    // written.
    const auto count = static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels));
    Close(file, path, sf_writef_short(file, frames.data(), count) == count);
}

Sound ReadSound(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    }
    Sound sound{info.samplerate, info.channels, {}};
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
    while (const sf_count_t got = sf_readf_float(file, block.data(), 4096)) {
        // got is in frames, so a stereo block of 100 frames appends 200 floats.
        sound.frames.insert(sound.frames.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(file);
    return sound;
}

}  // namespace tonvelk::fixtures
