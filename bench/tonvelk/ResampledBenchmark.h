#pragma once

#include <filesystem>
#include <string>

namespace tonvelk::bench {

struct Setup {
    std::string converter;  // the tonvelk.exe under test
    std::filesystem::path dir;  // where the generated files go
    int runs = 3;
    // ffmpeg's encoder for this format (FindReferenceEncoder), run on the same
    // jobs side by side; empty: ffmpeg is not run.
    std::string ffmpegEncoder;
};

// Writes `seconds` of music-like 44.1 kHz stereo 16-bit WAV: the material
// of BenchmarkCdAudio.
void WriteCdAudio(const std::filesystem::path& path, std::size_t seconds);

// 11 minutes of 44.1 kHz stereo 16-bit WAV to 4-bit ADPCM: wall time and peak
// memory, against ffmpeg doing the same job (resampling to 8 kHz mono and
// encoding with its own encoder for this format). Goals: at most half of
// ffmpeg's time, at most 24 MiB. Returns whether the goals are met.
bool BenchmarkCdAudio(const Setup& setup);

// 44.1 kHz tones at -1 dBFS, converted and decoded: those above 4 kHz must be
// gone (at most -60 dBFS), those at 1 and 3.4 kHz keep their level within
// 1 dB. Returns whether they do.
bool BenchmarkResamplingQuality(const Setup& setup);

}  // namespace tonvelk::bench
