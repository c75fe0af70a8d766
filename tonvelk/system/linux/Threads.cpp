#include "system/Threads.h"

#include "system/LibraryRoom.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tonvelk {
namespace {

// The sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kWorkerStackBytes = 8u << 20;
#else
constexpr std::size_t kWorkerStackBytes = 1u << 20;
#endif

// What a thread arena takes of the address space: 64 MiB reserved, and
// twice that for a moment while it is aligned.
constexpr std::uint64_t kArenaBytes = 128u << 20;
// The most one conversion needs (the largest headers a decoder is given
// stay under it), kept free for each job before any arena is made.
constexpr std::uint64_t kJobBytes = 64u << 20;

extern "C" void* RunWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    CountConvertingThreads(-1);
    return nullptr;
}

// The stack and a guard page below it. Mapped here rather than by the
// thread library, which keeps the stacks of ended threads for new ones
// (tens of megabytes of address space that a limit on memory counts).
void* MapStack()
{
    void* stack =
        ::mmap(nullptr, kWorkerStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return nullptr;
    }
    ::mprotect(stack, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), PROT_NONE);
    return stack;
}

// The lower of the limits on address space and on data, in bytes.
std::uint64_t MemoryLimit()
{
    std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            lowest = std::min<std::uint64_t>(lowest, limit.rlim_cur);
        }
    }
    return lowest;
}

}  // namespace

void Workers::JoinAll()
{
    for (const Thread& thread : threads_) {
        ::pthread_join(static_cast<pthread_t>(reinterpret_cast<std::uintptr_t>(thread.handle)), nullptr);
        ::munmap(thread.stack, kWorkerStackBytes);
    }
    threads_.clear();
}

bool Workers::Start(const std::function<void()>& work)
{
    void* stack = MapStack();
    pthread_attr_t attributes;
    if (stack == nullptr || ::pthread_attr_init(&attributes) != 0) {
        if (stack != nullptr) {
            ::munmap(stack, kWorkerStackBytes);
        }
        return false;
    }
    ::pthread_attr_setstack(&attributes, stack, kWorkerStackBytes);
    pthread_t thread;
    CountConvertingThreads(1);
    const bool started =
        ::pthread_create(&thread, &attributes, RunWork, const_cast<std::function<void()>*>(&work)) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!started) {
        CountConvertingThreads(-1);
        ::munmap(stack, kWorkerStackBytes);
        return false;
    }
    threads_.push_back({reinterpret_cast<void*>(static_cast<std::uintptr_t>(thread)), stack});
    return true;
}

void SizeAllocatorArenas(unsigned jobs)
{
    // The main thread's arena, and one for each job that has room.
    std::uint64_t own = jobs;
    if (const std::uint64_t limit = MemoryLimit(); limit != std::numeric_limits<std::uint64_t>::max()) {
        const std::uint64_t needed = std::uint64_t{jobs} * kJobBytes;
        own = std::min<std::uint64_t>(jobs, limit > needed ? (limit - needed) / kArenaBytes : 0);
    }
    ::mallopt(M_ARENA_MAX, static_cast<int>(1 + own));
}

void ReturnFreeMemory()
{
    ::malloc_trim(0);
}

}  // namespace tonvelk
