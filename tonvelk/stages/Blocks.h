#pragma once

#include <cstddef>

namespace tonvelk {

// Samples per block in every stage: 64 KiB of 16-bit audio. Large enough that
// system calls and per-block work cost little, small enough that memory stays
// flat whatever the input size.
constexpr std::size_t kBlockSamples = 32768;

}  // namespace tonvelk
