#include "system/Terminal.h"

#include "system/windows/Text.h"

#include <io.h>

namespace tonvelk {

bool IsTerminal(int fd)
{
    // A console answers GetConsoleMode; NUL, which _isatty calls a device
    // too, does not.
    DWORD mode = 0;
    const HANDLE handle = fd >= 0 ? HandleOf(fd) : nullptr;
    return handle != nullptr && ::GetConsoleMode(handle, &mode);
}

int TerminalDescriptor(int fd)
{
    return IsTerminal(fd) ? ::_dup(fd) : -1;
}

std::size_t TerminalColumns(int fd)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = fd >= 0 ? HandleOf(fd) : nullptr;
    if (handle == nullptr || !::GetConsoleScreenBufferInfo(handle, &info)) {
        return 0;
    }
    // The window's width, not the buffer's, which may be far wider.
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

bool InTerminalForeground(int)
{
    return true;
}

}  // namespace tonvelk
