/*
 * Answers questions about a terminal through its descriptor, with fallbacks where there is none.
 */
#include "system/Terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tonvelk {

int TerminalDescriptor(int fd)
{
    return ::isatty(fd) == 1 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : -1;
}

bool IsTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

std::size_t TerminalColumns(int fd)
{
    winsize size{};
    // 0 means the width is unknown.
    return fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

bool InTerminalForeground(int terminal)
{
    const pid_t foreground = ::tcgetpgrp(terminal);
    // Counts as foreground when tcgetpgrp() fails, for instance without a controlling terminal.
    return foreground < 0 || foreground == ::getpgrp();
}

}  // namespace tonvelk
