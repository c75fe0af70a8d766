#include "system/LibraryRoom.h"

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace tonvelk {

// Only under a limit on the process's memory or with strict overcommit.
// Otherwise the system hands out memory freely and, when it truly runs out,
// ends a process whatever it was doing; the check would only cost time
// (a few microseconds a call).
bool AllocationsCanFail()
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            return true;
        }
    }
    int mode = 0;
    std::ifstream("/proc/sys/vm/overcommit_memory") >> mode;
    return mode == 2;
}

bool RoomFor(std::size_t bytes)
{
    // What the allocator holds free is room too: after many conversions at
    // once, it may hold much of what a limit allows.
    const std::size_t held = ::mallinfo2().fordblks;
    bytes -= std::min(bytes - 1, held);
    // Mapped but never touched, so it costs no memory, only the address
    // space and commit charge that a library's allocation would need.
    void* room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) {
        return false;
    }
    ::munmap(room, bytes);
    return true;
}

}  // namespace tonvelk
