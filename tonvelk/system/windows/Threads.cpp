#include "system/Threads.h"

#include "system/LibraryRoom.h"

#include "system/windows/Text.h"

#include <cstdint>
#include <process.h>

namespace tonvelk {
namespace {

// Reserved, not committed: Start passes STACK_SIZE_PARAM_IS_A_RESERVATION.
constexpr unsigned kWorkerStackBytes = 1u << 20;

unsigned __stdcall RunWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    CountConvertingThreads(-1);
    return 0;
}

}  // namespace

void Workers::JoinAll()
{
    // The system frees a thread's stack when it ends.
    for (const Thread& thread : threads_) {
        ::WaitForSingleObject(thread.handle, INFINITE);
        ::CloseHandle(thread.handle);
    }
    threads_.clear();
}

bool Workers::Start(const std::function<void()>& work)
{
    // _beginthreadex rather than CreateThread: the C library sets itself up
    // for the thread.
    CountConvertingThreads(1);
    const std::uintptr_t thread =
        ::_beginthreadex(nullptr, kWorkerStackBytes, RunWork, const_cast<std::function<void()>*>(&work),
                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) {
        CountConvertingThreads(-1);
        return false;
    }
    threads_.push_back({reinterpret_cast<void*>(thread), nullptr});
    return true;
}

void SizeAllocatorArenas(unsigned)
{
}

void ReturnFreeMemory()
{
}

}  // namespace tonvelk
