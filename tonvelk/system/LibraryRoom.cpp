#include "system/LibraryRoom.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace tonvelk {
namespace {

std::recursive_mutex largeMutex;  // the turn of large rooms
std::mutex roomMutex;
std::size_t heldByCalls = 0;  // under roomMutex
std::atomic<int> threads = 0;

}  // namespace

LibraryRoom::LibraryRoom(std::size_t bytes)
{
    static const bool needed = AllocationsCanFail();
    if (!needed) {
        return;
    }
    if (bytes > kCallBytes) {
        largeMutex.lock();
        large_ = true;
    }
    const std::lock_guard lock(roomMutex);
    // Beyond that, what the other threads converting may allocate meanwhile
    // outside these calls: their allocations are checked, but when they
    // succeed they take the room.
    const std::size_t others = static_cast<std::size_t>(std::max(threads.load() - 1, 0)) * kThreadBytes;
    if (!RoomFor(heldByCalls + bytes + others)) {
        if (large_) {
            largeMutex.unlock();
        }
        throw std::bad_alloc();
    }
    heldByCalls += bytes;
    held_ = bytes;
}

LibraryRoom::~LibraryRoom()
{
    if (held_ != 0) {
        const std::lock_guard lock(roomMutex);
        heldByCalls -= held_;
    }
    if (large_) {
        largeMutex.unlock();
    }
}

void CountConvertingThreads(int change)
{
    threads += change;
}

}  // namespace tonvelk
