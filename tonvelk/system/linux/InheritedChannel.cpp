/*
 * Takes over a descriptor whose number arrives as text, and keeps it from passing on to programs
 * executed later.
 */
#include "system/InheritedChannel.h"

#include <charconv>
#include <fcntl.h>
#include <system_error>

namespace tonvelk {

int InheritedChannelDescriptor(std::string_view value)
{
    int fd = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), fd);
    // The whole text must be a number: "7x" stops before its end and is refused, as is "2", a
    // standard stream.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || fd < 3) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) {
        return -1;
    }
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    return fd;
}

void MakeChannelNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

}  // namespace tonvelk
