#include "system/Threads.h"

#include <cstddef>
#include <cstdint>
#include <malloc.h>
#include <pthread.h>

namespace tonvelk {
namespace {

// The sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kWorkerStackBytes = 8u << 20;
#else
constexpr std::size_t kWorkerStackBytes = 1u << 20;
#endif

extern "C" void* RunWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

Workers::~Workers()
{
    for (void* thread : threads_) {
        ::pthread_join(static_cast<pthread_t>(reinterpret_cast<std::uintptr_t>(thread)), nullptr);
    }
}

bool Workers::Start(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    ::pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    pthread_t thread;
    const bool started =
        ::pthread_create(&thread, &attributes, RunWork, const_cast<std::function<void()>*>(&work)) == 0;
    ::pthread_attr_destroy(&attributes);
    if (started) {
        threads_.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(thread)));
    }
    return started;
}

void ShareOneAllocatorArena()
{
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace tonvelk
