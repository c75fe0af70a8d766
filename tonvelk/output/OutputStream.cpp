#include "output/OutputStream.h"

#include "common/ConversionError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tonvelk {
namespace {

bool IsStreamKind(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

// A socket file cannot be opened; connecting to it is how one writes into it.
int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Opens without creating or truncating: a FIFO waits here for its reader,
// as it does for any program writing into one.
int OpenForWriting(const std::string& path, const struct stat& expected)
{
    if (S_ISSOCK(expected.st_mode)) {
        return ConnectTo(path);
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

OutputStream::OutputStream(int fd, std::string name) : fd_(fd), name_(std::move(name))
{
    if (::fstat(fd_, &target_) != 0) {
        ThrowOutputSystemError(name_, errno);
    }
}

OutputStream::OutputStream(const std::string& path, const struct stat& expected) : owned_(true), name_(path)
{
    fd_ = OpenForWriting(path, expected);
    if (fd_ < 0) {
        ThrowOutputSystemError(name_, errno);
    }
    // Swapped for a plain file between the look and the open: writing into
    // it would bypass the complete-or-not-there rule.
    if (::fstat(fd_, &target_) != 0 || !IsStreamKind(target_.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw ConversionError(ExitStatus::OutputFailed, "cannot write " + name_ + ": it changed while being opened");
    }
}

OutputStream::~OutputStream()
{
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

void OutputStream::Write(std::span<const std::uint8_t> bytes)
{
    WriteAll(fd_, bytes, name_);
}

void OutputStream::Commit()
{
    if (owned_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            ThrowOutputSystemError(name_, errno);
        }
    }
}

}  // namespace tonvelk
