#include "system/StandardStreams.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/windows/Text.h"

#include <array>
#include <fcntl.h>
#include <io.h>

namespace tonvelk {
namespace {

std::array<bool, 3> gClosedAtStart{};

}  // namespace

void GuardStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // A stream the program was started without has no handle; the C
        // library keeps its number taken, and writes to it fail.
        if (HandleOf(fd) == nullptr) {
            gClosedAtStart[static_cast<std::size_t>(fd)] = true;
            continue;
        }
        // Bytes as they are: in text mode every "\n" in the data would
        // become "\r\n".
        ::_setmode(fd, _O_BINARY);
    }
}

bool StandardOutputClosed()
{
    return gClosedAtStart[1];
}

void RefuseClosedStandardOutput()
{
    if (StandardOutputClosed()) {
        throw ConversionError(ExitStatus::OutputFailed, "standard output is closed");
    }
}

bool IsStandardOutput(const std::string& path)
{
    FileFacts output;
    FileFacts named;
    return !StandardOutputClosed() && FactsOf(1, output) && FactsAt(path, true, named) &&
           output.identity.IsSameFileAs(named.identity);
}

// A pipe has no identity here: only files on a disk compare (the side
// channel, an inherited pipe, is never a standard handle itself; see
// InheritedChannelDescriptor).
int StandardStreamOf(int fd)
{
    FileFacts file;
    if (!FactsOf(fd, file)) {
        return -1;
    }
    for (const int stream : {1, 2}) {
        FileFacts standard;
        if (FactsOf(stream, standard) && standard.identity.IsSameFileAs(file.identity)) {
            return stream;
        }
    }
    return -1;
}

bool IsSameFile(int fd, const std::string& path)
{
    FileFacts file;
    FileFacts named;
    return FactsOf(fd, file) && FactsAt(path, true, named) && file.identity.IsSameFileAs(named.identity);
}

}  // namespace tonvelk
