#pragma once

#include "support/WavBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvelk::fixtures {

// The README's worked example: these samples encode, with --fast, to these
// bytes.
inline const std::vector<std::int16_t> kKnownSamples = {0, 1000, 2000, 32767, -32768, -5, 7, 300, 0};
inline const Bytes kKnownBytes = {0x70, 0x77, 0x1F, 0x08, 0x08};

// What an output held before a run that must leave it as it was.
inline const Bytes kPrevious = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

// The one line the converter writes on standard error about `input`.
inline std::string Line(const std::string& input, const std::string& reason)
{
    return "tonvelk.exe: " + input + ": " + reason + "\n";
}

}  // namespace tonvelk::fixtures
