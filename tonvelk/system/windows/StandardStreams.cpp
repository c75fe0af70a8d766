#include "system/StandardDescriptor.h"

#include "system/windows/Text.h"

#include <fcntl.h>
#include <io.h>

namespace tonvelk {

bool GuardStandardDescriptor(int fd)
{
    // A stream the program was started without has no handle; the C
    // library keeps its number taken, and writes to it fail.
    if (HandleOf(fd) == nullptr) {
        return false;
    }
    // Bytes as they are: in text mode every "\n" in the data would
    // become "\r\n".
    ::_setmode(fd, _O_BINARY);
    return true;
}

}  // namespace tonvelk
