#include "LibraryRoom.h"

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace tonvelk {
namespace {

// Measured: a libsoxr call allocates at most about 0.7 MB, opening a Vorbis
// file under 2 MB.
constexpr std::size_t kRoomBytes = 4u << 20;

}  // namespace

void EnsureRoomForLibraryCall()
{
    // Mapped but never touched, so it costs no memory, only the address
    // space and commit charge that a library's allocation would need.
    void* room = ::mmap(nullptr, kRoomBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::munmap(room, kRoomBytes);
}

}  // namespace tonvelk
