#pragma once

#include <cstddef>

namespace tonvelk {

// libsoxr and libvorbis (under libsndfile) do not check what their
// allocations return: short of memory in the middle of a call they write
// through a null pointer, and the program crashes instead of saying it ran
// out. So before each call the converter makes sure that what the call may
// allocate could be had, beyond what the calls under way on other threads
// may still take, and counts it as taken until the call is over: memory then
// runs out here, where it is reported (std::bad_alloc), and not inside them.
// Rooms larger than a plain call's (opening a file with large tags) are
// taken by one thread at a time: those calls allocate many pieces, and two
// of them at once under a limit ran out in spite of the count.
// Only under a limit on memory (ulimit -v, ulimit -d), strict overcommit or
// on Windows can an allocation fail, so only then is the check made.
class LibraryRoom {
public:
    // Measured: a libsoxr call allocates at most about 0.7 MB, opening a
    // Vorbis file with small headers under 2 MB.
    static constexpr std::size_t kCallBytes = 4u << 20;
    // What a conversion allocates outside these calls, at most (its own
    // buffers; measured: well under 1 MiB).
    static constexpr std::size_t kThreadBytes = 1u << 20;

    explicit LibraryRoom(std::size_t bytes = kCallBytes);
    ~LibraryRoom();
    LibraryRoom(const LibraryRoom&) = delete;
    LibraryRoom& operator=(const LibraryRoom&) = delete;

private:
    std::size_t held_ = 0;
    bool large_ = false;  // holds the turn of rooms larger than kCallBytes
};

// Counts threads started (`change` 1) and ended (-1) that convert beside
// each other: each may allocate kThreadBytes while another is in a call.
void CountConvertingThreads(int change);

// Each system's own part: whether an allocation can fail at all, and whether
// `bytes` more could be allocated now.
bool AllocationsCanFail();
bool RoomFor(std::size_t bytes);

}  // namespace tonvelk
