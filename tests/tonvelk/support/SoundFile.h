#pragma once

// Sound files of any format libsndfile writes, made and read back in tests
// and benchmarks, so no binary fixtures are committed.

#include <cstdint>
#include <string>
#include <vector>

namespace tonvelk::fixtures {

struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<float> frames;  // interleaved, full scale at +-1

    std::size_t FrameCount() const { return channels == 0 ? 0 : frames.size() / static_cast<std::size_t>(channels); }
};

// Writes `sound` as `format` (libsndfile's SF_FORMAT_* major | minor).
// Throws std::runtime_error when libsndfile cannot.
void WriteSound(const std::string& path, int format, const Sound& sound);
// Writes 16-bit samples exactly as given, with no float scaling on the way.
void WriteSound16(const std::string& path, int format, int rate, int channels, const std::vector<std::int16_t>& frames);
Sound ReadSound(const std::string& path);

}  // namespace tonvelk::fixtures
