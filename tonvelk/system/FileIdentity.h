#pragma once

#include <cstdint>

namespace tonvelk {

// Which file an open file is, whatever names lead to it: how the output is
// told from the input. On Linux its device and inode; on Windows its
// volume's serial number and its file index. One of zeros (a pipe or the
// console on Windows, which have no identity) is the same as nothing.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool IsSameFileAs(const FileIdentity& other) const
    {
        return (device != 0 || inode != 0) && other.device == device && other.inode == inode;
    }
};

}  // namespace tonvelk
