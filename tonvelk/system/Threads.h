#pragma once

#include <functional>
#include <vector>

namespace tonvelk {

// Threads with small stacks, joined when it goes or by JoinAll: a
// conversion's deepest calls (a decoder's, under libsndfile) need a few
// hundred kilobytes, and the usual 8 MiB a thread would make a batch's
// address space grow with its jobs. A joined thread's stack is given back
// to the system at once, so that under a limit on memory what comes after
// has the room.
class Workers {
public:
    Workers() = default;
    ~Workers() { JoinAll(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts `work`, which must outlive this object; false when the system
    // has no thread to spare.
    bool Start(const std::function<void()>& work);
    bool Empty() const { return threads_.empty(); }
    // Waits for every thread started to end.
    void JoinAll();

private:
    struct Thread {
        void* handle;  // each system's own handle of a thread
        void* stack;  // where its stack was mapped, when mapped here
    };
    std::vector<Thread> threads_;
};

// Sizes the allocator for `jobs` threads. Each thread allocating from an
// arena of its own keeps their buffers apart (with one shared arena seven
// jobs took 1.2 times the CPU time, in the encoder's loops, not waiting for
// the arena's lock: most likely the threads' small, busy buffers side by
// side in the same cache lines); but each arena reserves 64 MiB of address
// space. So the threads get arenas of their own
// only as far as a limit on memory (ulimit -v, ulimit -d) leaves room for
// them beside what every job may need, and share one otherwise.
// (Windows has one heap with per-thread caches anyway.)
void SizeAllocatorArenas(unsigned jobs);

// Gives the memory the allocator holds free back to the system, so that
// what a limit on memory counts is what is in use.
void ReturnFreeMemory();

}  // namespace tonvelk
