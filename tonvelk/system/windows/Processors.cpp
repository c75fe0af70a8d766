#include "system/Processors.h"

#include <algorithm>
#include <bit>
#include <windows.h>

namespace tonvelk {

unsigned AvailableProcessors()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) {
        return std::max(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), DWORD{1});
    }
    // The mask covers one group of up to 64; a process left to run on every
    // processor of a larger machine spans its groups.
    if (process == system && ::GetActiveProcessorGroupCount() > 1) {
        return ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    }
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
}

}  // namespace tonvelk
