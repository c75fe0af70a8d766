#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Materials of the encoders' benchmarks, at 8000 Hz: sound effects (a zap, an
// explosion, a power-up, clicks, two seconds each in turn) and pink noise.
std::vector<std::int16_t> SoundEffects(std::size_t count);
std::vector<std::int16_t> PinkNoise(std::size_t count);

// ffmpeg has an encoder for this very format. Which of its ADPCM encoders it
// is, is found by trying each on a probe in `dir`; empty when ffmpeg or the
// encoder is missing.
std::optional<std::string> FindReferenceEncoder(const std::filesystem::path& dir);

// Prints the decoded signal-to-noise ratio and the time per sample of each
// encoder setting (greedy, high, best) on a set of materials, beside ffmpeg's
// trellis search with `ffmpegEncoder` (none when empty), and whether the goals
// are met. Scratch files go to `dir`. Returns true if every goal that could be
// measured is met.
bool PrintEncoderQuality(const std::filesystem::path& dir, const std::string& ffmpegEncoder);
