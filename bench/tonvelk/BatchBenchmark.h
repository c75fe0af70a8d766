#pragma once

#include "ResampledBenchmark.h"

namespace tonvelk::bench {

// What progress costs on the exact path: an hour of 16-bit mono 8000 Hz
// audio with --fast, and a minute at the default setting, each converted
// without anyone listening (no progress callback at all) and with the side
// channel (TONVELK_PROGRESS_FD on a pipe that is read), taking turns.
// Prints both times and the difference; the goal is "within noise", so
// nothing is judged.
void BenchmarkProgressCost(const Setup& setup);

// 28 one-minute 44.1 kHz stereo files at the default setting: one run after
// another against --batch, both timed here, and --batch with --jobs 1, 2, 4
// and one for each processor. Prints the speed-up (goal: at least 1.8 x on
// 2 processors), each --jobs's speed-up over --jobs 1 and CPU time a file,
// the peak memory of one run and of the batch (goal: at most jobs x one
// run's) and whether the outputs are the same bytes. Returns whether the
// goals are met.
bool BenchmarkBatch(const Setup& setup);

}  // namespace tonvelk::bench
