#pragma once

#include <functional>
#include <vector>

namespace tonvelk {

// Threads with small stacks, joined when it goes: a conversion's deepest
// calls (a decoder's, under libsndfile) need a few hundred kilobytes, and
// the usual 8 MiB a thread would make a batch's address space grow with its
// jobs.
class Workers {
public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts `work`, which must outlive this object; false when the system
    // has no thread to spare.
    bool Start(const std::function<void()>& work);
    bool Empty() const { return threads_.empty(); }

private:
    std::vector<void*> threads_;  // each system's own handle of a thread
};

// Has every thread allocate from one arena: the allocator would give each
// thread one of its own, each reserving 64 MiB of address space, and eight
// jobs would need half a gigabyte under ulimit -v for allocations a
// conversion makes a few times a block. (Windows has one heap anyway.)
void ShareOneAllocatorArena();

}  // namespace tonvelk
