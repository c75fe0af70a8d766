#include "output/OutputFile.h"

#include "common/ConversionError.h"
#include "system/FileIdentity.h"
#include "system/AtomicOutputFile.h"
#include "output/OutputStream.h"
#include "system/StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& reason)
{
    throw ConversionError(ExitStatus::OutputFailed, reason);
}

void RefuseSameFile(const FileIdentity& input, const std::string& path, const struct stat& output)
{
    if (input.IsSameFileAs(output)) {
        Refuse("is the same file as the output " + path + "; it would be overwritten");
    }
}

bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The converter's standard output or error, when `target` is one of them:
// /dev/stdout and /proc/self/fd/1 are symbolic links to it, whatever it is.
int StandardStreamAt(const struct stat& target)
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && IsSameFile(stream, target)) {
            return fd;
        }
    }
    return -1;
}

std::unique_ptr<OutputFile> OpenStandardOutput(const FileIdentity& input, const std::string& path, int fd)
{
    if (fd == STDOUT_FILENO) {
        RefuseClosedStandardOutput();
    }
    auto stream = std::make_unique<OutputStream>(fd, fd == STDOUT_FILENO ? "standard output" : "standard error");
    RefuseSameFile(input, path, stream->Target());
    return stream;
}

}  // namespace

std::unique_ptr<OutputFile> OpenOutputFile(const std::string& path, const FileIdentity& input)
{
    if (path == "-") {
        return OpenStandardOutput(input, path, STDOUT_FILENO);
    }
    if (path.empty()) {
        Refuse("cannot write the output: its name is empty");
    }
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Nothing there yet; a missing folder shows when the temporary
            // file is made.
            return std::make_unique<AtomicOutputFile>(path);
        }
        if (error == ENAMETOOLONG) {
            ThrowOutputSystemError(path, error);
        }
        // No way into a folder on the way (not a folder, no permission).
        Refuse("cannot write in " + FolderOf(path) + ": " + std::strerror(error));
    }
    // The same file as the input: the link itself, where one is replaced.
    RefuseSameFile(input, path, there);

    struct stat target = there;
    if (S_ISLNK(there.st_mode) && ::stat(path.c_str(), &target) != 0) {
        target = there;  // a link to nothing is replaced
    }
    if (S_ISLNK(there.st_mode)) {
        if (const int fd = StandardStreamAt(target); fd >= 0) {
            return OpenStandardOutput(input, path, fd);
        }
    }
    if (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode) || S_ISSOCK(target.st_mode)) {
        return std::make_unique<OutputStream>(path, target);
    }
    if (S_ISBLK(target.st_mode)) {
        // Writing into a disk is too easy to do by a slip of the finger, and
        // replacing its node breaks the system.
        Refuse("cannot write " + path + ": it is a block device");
    }
    if (S_ISDIR(there.st_mode)) {
        Refuse("cannot write " + path + ": it is a folder");
    }
    return std::make_unique<AtomicOutputFile>(path);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& name)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowOutputSystemError(name, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

}  // namespace tonvelk
