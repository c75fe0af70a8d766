/*
 * Wraps Linux file calls behind plain descriptors, FileFacts and simple return values. A failing
 * system call comes back as -1 or false with the reason left in errno, so a caller must read errno
 * before making another call. Whoever receives a descriptor from an opening or duplicating
 * function must close it. FactsOf and FactsAt share one conversion from stat data, and the kind
 * given to OpenStreamForWriting decides whether a path is connected to or opened.
 */
#include "system/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace tonvelk {
namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Folder;
    }
    if (S_ISLNK(mode)) {
        return FileKind::Link;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::Fifo;
    }
    if (S_ISCHR(mode)) {
        return FileKind::CharacterDevice;
    }
    if (S_ISBLK(mode)) {
        return FileKind::BlockDevice;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::Socket;
    }
    return FileKind::Other;
}

FileFacts FactsFrom(const struct stat& info)
{
    FileFacts facts;
    facts.kind = KindOf(info.st_mode);
    facts.size = static_cast<std::uint64_t>(info.st_size);
    // An inode number is unique only within its device, so it takes both to tell whether two files
    // are the same.
    facts.identity.volume = static_cast<std::uint64_t>(info.st_dev);
    facts.identity.file = static_cast<std::uint64_t>(info.st_ino);
    return facts;
}

// A socket file cannot be opened; connecting to it is how one writes into it.
int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108-byte sun_path, a path of 107 bytes
    // passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close() may overwrite errno, and the caller needs the reason connect() failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool FactsOf(int fd, FileFacts& facts)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    facts = FactsFrom(info);
    return true;
}

bool FactsAt(const std::string& path, bool followLink, FileFacts& facts)
{
    struct stat info { };
    // Without followLink a symbolic link is described itself, so even a dangling one succeeds;
    // stat() fails on that.
    if ((followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        return false;
    }
    facts = FactsFrom(info);
    return true;
}

int OpenForReading(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the
    // reader refuses it anyway.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int OpenStreamForWriting(const std::string& path, FileKind kind)
{
    if (kind == FileKind::Socket) {
        return ConnectTo(path);
    }
    int fd;
    do {
        // Opening a FIFO blocks until a reader appears, and a signal may interrupt that wait.
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void WillReadSequentially(int fd)
{
    // Lets the kernel read ahead further.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::ptrdiff_t ReadSome(int fd, std::span<std::uint8_t> into)
{
    ssize_t got;
    do {
        got = ::read(fd, into.data(), into.size());
    } while (got < 0 && errno == EINTR);
    return got;
}

// May write fewer bytes than given, so the caller has to continue with the rest.
std::ptrdiff_t WriteSome(int fd, std::span<const std::uint8_t> bytes)
{
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

std::int64_t SeekTo(int fd, std::int64_t offset, bool fromHere)
{
    return ::lseek(fd, static_cast<off_t>(offset), fromHere ? SEEK_CUR : SEEK_SET);
}

int CloseDescriptor(int fd)
{
    // Linux has already released the descriptor when close() reports EINTR; closing again could
    // hit a number another thread has just been given.
    return ::close(fd) != 0 && errno != EINTR ? -1 : 0;
}

int DuplicateDescriptor(int fd)
{
    // Starting at 3 keeps the copy off the standard streams' numbers, even if one of them is
    // closed.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

int RedirectDescriptor(int source, int target)
{
    // Unless both numbers are equal, the target loses close-on-exec and so survives into an
    // executed program.
    return ::dup2(source, target);
}

int OpenNullDevice()
{
    return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool IsInSystemFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (error) {
        return false;
    }
    for (const char* system : {"/dev", "/proc", "/sys"}) {
        const std::string top = system;
        // The added slash lets /dev/shm match but not /device.
        if (real == top || real.string().starts_with(top + "/")) {
            return true;
        }
    }
    // Catches proc and sysfs mounted under some other path.
    struct statfs place { };
    return ::statfs(real.c_str(), &place) == 0 && (place.f_type == PROC_SUPER_MAGIC || place.f_type == SYSFS_MAGIC);
}

}  // namespace tonvelk
