#include "common/ConversionError.h"
#include "system/Files.h"

#include <cerrno>

namespace tonvelk {

// The same on every system: WriteSome is each system's own.
void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& name)
{
    while (!bytes.empty()) {
        const std::ptrdiff_t written = WriteSome(fd, bytes);
        if (written < 0) {
            ThrowOutputSystemError(name, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

}  // namespace tonvelk
