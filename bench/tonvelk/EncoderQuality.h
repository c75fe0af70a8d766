#pragma once

#include <filesystem>

// Prints the decoded signal-to-noise ratio and the time per sample of each
// encoder setting (greedy, high, best) on a set of materials, beside ffmpeg's
// trellis encoder for the same format when ffmpeg is installed and wanted, and
// whether the goals are met. Scratch files go to `dir`. Returns true if every
// goal that could be measured is met.
bool PrintEncoderQuality(const std::filesystem::path& dir, bool withFfmpeg);
