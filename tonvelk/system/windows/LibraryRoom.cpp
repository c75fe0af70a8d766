#include "system/LibraryRoom.h"

#include <windows.h>

namespace tonvelk {

// Windows commits memory when it is allocated, so an allocation fails
// whenever the commit limit (or a job's limit) is reached: always check.
bool AllocationsCanFail()
{
    return true;
}

bool RoomFor(std::size_t bytes)
{
    // Committed but never touched, so it costs no memory, only commit charge.
    void* room = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room == nullptr) {
        return false;
    }
    ::VirtualFree(room, 0, MEM_RELEASE);
    return true;
}

}  // namespace tonvelk
