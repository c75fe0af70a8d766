#include "system/LibraryRoom.h"

#include <cstddef>
#include <new>
#include <windows.h>

namespace tonvelk {
namespace {

// Measured: a libsoxr call allocates at most about 0.7 MB, opening a Vorbis
// file under 2 MB.
constexpr std::size_t kRoomBytes = 4u << 20;

}  // namespace

void EnsureRoomForLibraryCall()
{
    // Windows commits memory when it is allocated, so an allocation fails
    // whenever the commit limit (or a job's limit) is reached: always check.
    // Committed but never touched, so it costs no memory, only commit charge.
    void* room = ::VirtualAlloc(nullptr, kRoomBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room == nullptr) {
        throw std::bad_alloc();
    }
    ::VirtualFree(room, 0, MEM_RELEASE);
}

}  // namespace tonvelk
