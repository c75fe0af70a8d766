#include "system/StandardDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tonvelk {

bool GuardStandardDescriptor(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return true;
    }
    // The lower ones are taken by now, so open() hands out `fd` itself.
    const int placeholder = ::open("/dev/null", O_PATH | O_CLOEXEC);
    if (placeholder >= 0 && placeholder != fd) {
        ::dup3(placeholder, fd, O_CLOEXEC);
        ::close(placeholder);
    }
    return false;
}

}  // namespace tonvelk
