#pragma once

namespace tonvelk {

// libsoxr and libvorbis (under libsndfile) do not check what their
// allocations return: short of memory in the middle of a call they write
// through a null pointer, and the program crashes instead of saying it ran
// out. Their calls allocate well under a few megabytes at a time, so before
// each one the converter makes sure that much could be allocated: memory then
// runs out here, where it is reported (std::bad_alloc), and not inside them.
// Only under a limit on memory (ulimit -v, ulimit -d) or strict overcommit
// can an allocation fail, so only then is the check made.
void EnsureRoomForLibraryCall();

}  // namespace tonvelk
