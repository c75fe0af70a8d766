/*
 * Runs work on threads whose handles Workers keeps; its destructor waits for each to end before
 * closing the handle, so leaving the scope joins them all.
 */
#include "system/Threads.h"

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
    return 0;
}

}  // namespace

Workers::~Workers()
{
    for (void* thread : threads_) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }
}

// Only the address of work is passed on, not a copy: the function object must outlive the Workers
// object, whose destructor waits for the threads.
bool Workers::Start(const std::function<void()>& work)
{
    // _beginthreadex rather than CreateThread: the C library sets itself up
    // for the thread.
    const std::uintptr_t thread = ::_beginthreadex(nullptr, kWorkerStackBytes, RunWork,
                                                   const_cast<std::function<void()>*>(&work),
                                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) {
        return false;
    }
    threads_.push_back(reinterpret_cast<void*>(thread));
    return true;
}

void ShareOneAllocatorArena() {}

}  // namespace tonvelk
