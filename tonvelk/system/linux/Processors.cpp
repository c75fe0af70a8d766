/*
 * Counts the processors this process may run on, not all those present.
 */
#include "system/Processors.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tonvelk {

unsigned AvailableProcessors()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    // hardware_concurrency() may return 0 when unknown.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace tonvelk
