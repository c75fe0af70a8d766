#include "input/LibraryMessages.h"

#include <fcntl.h>
#include <unistd.h>

namespace tonvelk {
namespace {

// Standard error and /dev/null, when the libraries' own messages are to be
// silenced; -1 otherwise.
int gStandardError = -1;
int gDevNull = -1;

}  // namespace

void SilenceLibraryMessages()
{
    gStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    gDevNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (gStandardError < 0 || gDevNull < 0) {
        gDevNull = -1;  // messages stay on standard error, no harm done
    }
}

LibraryMessagesSilenced::LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        ::dup2(gDevNull, STDERR_FILENO);
    }
}

LibraryMessagesSilenced::~LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        ::dup2(gStandardError, STDERR_FILENO);
    }
}

}  // namespace tonvelk
