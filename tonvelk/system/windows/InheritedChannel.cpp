#include "system/InheritedChannel.h"

#include "system/windows/Text.h"

#include <charconv>
#include <fcntl.h>
#include <io.h>
#include <system_error>

namespace tonvelk {

int InheritedChannelDescriptor(std::string_view value)
{
    // A process passes its children handles, not C descriptors: the value
    // is the handle's, in decimal.
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || number == 0) {
        return -1;
    }
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
    DWORD flags = 0;
    if (!::GetHandleInformation(handle, &flags) || ::GetFileType(handle) != FILE_TYPE_PIPE) {
        return -1;
    }
    // Never one of the standard streams, whatever the variable says.
    for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (handle == ::GetStdHandle(standard)) {
            return -1;
        }
    }
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    return ::_open_osfhandle(static_cast<intptr_t>(number), _O_WRONLY | _O_BINARY);
}

void MakeChannelNonBlocking(int fd)
{
    // A full pipe in this mode takes nothing and WriteFile says 0 bytes.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (handle != INVALID_HANDLE_VALUE) {
        ::SetNamedPipeHandleState(handle, &mode, nullptr, nullptr);
    }
}

}  // namespace tonvelk
