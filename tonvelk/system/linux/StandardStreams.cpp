#include "system/StandardStreams.h"

#include "common/ConversionError.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

std::array<bool, 3> gClosedAtStart{};

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void GuardStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        gClosedAtStart[static_cast<std::size_t>(fd)] = true;
        // The lower ones are taken by now, so open() hands out `fd` itself.
        const int placeholder = ::open("/dev/null", O_PATH | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup3(placeholder, fd, O_CLOEXEC);
            ::close(placeholder);
        }
    }
}

bool StandardOutputClosed()
{
    return gClosedAtStart[STDOUT_FILENO];
}

void RefuseClosedStandardOutput()
{
    if (StandardOutputClosed()) {
        throw ConversionError(ExitStatus::OutputFailed, "standard output is closed");
    }
}

bool IsStandardOutput(const std::string& path)
{
    struct stat output {};
    struct stat named {};
    return !StandardOutputClosed() && ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

int StandardStreamOf(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return -1;
    }
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard {};
        if (!gClosedAtStart[static_cast<std::size_t>(stream)] && ::fstat(stream, &standard) == 0 &&
            SameFile(file, standard)) {
            return stream;
        }
    }
    return -1;
}

bool IsSameFile(int fd, const std::string& path)
{
    struct stat file {};
    struct stat named {};
    return ::fstat(fd, &file) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(file, named);
}

}  // namespace tonvelk
