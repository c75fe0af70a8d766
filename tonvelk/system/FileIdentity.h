#pragma once

#include <cstdint>

namespace tonvelk {

// Which file an open file is, whatever names lead to it: how the output is
// told from the input. The volume it is on and its number there: on Linux
// the device and the inode, on Windows the volume's serial number and the
// file index. One of zeros (a pipe or the console on Windows, which have no
// identity) is the same as nothing.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    bool IsSameFileAs(const FileIdentity& other) const
    {
        return (volume != 0 || file != 0) && other.volume == volume && other.file == file;
    }
};

}  // namespace tonvelk
