#include "system/LibraryRoom.h"

#include <cstddef>
#include <fstream>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>

namespace tonvelk {
namespace {

// Measured: a libsoxr call allocates at most about 0.7 MB, opening a Vorbis
// file under 2 MB.
constexpr std::size_t kRoomBytes = 4u << 20;

// Whether an allocation can fail at all short of the system's last resort:
// only under a limit on the process's memory or with strict overcommit.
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

}  // namespace

void EnsureRoomForLibraryCall()
{
    static const bool needed = AllocationsCanFail();
    if (!needed) {
        return;
    }
    // Mapped but never touched, so it costs no memory, only the address
    // space and commit charge that a library's allocation would need.
    void* room = ::mmap(nullptr, kRoomBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::munmap(room, kRoomBytes);
}

}  // namespace tonvelk
