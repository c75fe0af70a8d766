#pragma once

#include "ResampledBenchmark.h"

namespace tonvelk::bench {

// --normalize on the 11 minutes of 44.1 kHz stereo at the default setting:
// its time against the same conversion without it (goal: under 1.3 x, the
// cost of one more read of the input) and both peak memories (goal: no more
// than 1 MiB apart). Then --report's SNR against the one worked out here
// from the decoded output (goal: within 0.05 dB), with and without
// --normalize. Returns whether the goals are met.
bool BenchmarkShaping(const Setup& setup);

}  // namespace tonvelk::bench
