#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace tonvelk {

// Which file an open file is, by device and inode: how the output is told
// from the input, whatever names lead to either.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool IsSameFileAs(const struct stat& other) const
    {
        return static_cast<std::uint64_t>(other.st_dev) == device && static_cast<std::uint64_t>(other.st_ino) == inode;
    }
};

}  // namespace tonvelk
