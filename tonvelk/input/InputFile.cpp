#include "input/InputFile.h"

#include "common/ConversionError.h"
#include "input/StandardInput.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

const char* KindOfFile(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

}  // namespace

InputFile::InputFile(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the
    // check below refuses it anyway.
    fd_ = path == kStandardInputName ? OpenStandardInput() : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        ThrowInputSystemError(errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        ThrowInputSystemError(error);
    }
    // /dev/stdin, /proc/self/fd/0 and the like: read as "-" is.
    if (IsStandardInputPipe(info)) {
        ::close(fd_);
        fd_ = OpenStandardInput();
        ::fstat(fd_, &info);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw ConversionError(ExitStatus::InputUnreadable,
                              std::string("is not a regular file (") + KindOfFile(info.st_mode) + ")");
    }
    // Read front to back: lets the kernel read ahead further.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = static_cast<std::uint64_t>(info.st_size);
    identity_.device = info.st_dev;
    identity_.inode = info.st_ino;
}

InputFile::~InputFile()
{
    ::close(fd_);
}

std::size_t InputFile::Read(std::span<std::uint8_t> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(fd_, into.data() + filled, into.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowInputSystemError(errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The readers trust the size the file had when it was opened; ending
    // before it would cut the audio short without a word.
    if (filled < into.size() && Position() < size_) {
        ThrowInputShrank();
    }
    return filled;
}

void InputFile::Skip(std::uint64_t count)
{
    if (::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) {
        ThrowInputSystemError(errno);
    }
}

void InputFile::Seek(std::uint64_t offset)
{
    if (::lseek(fd_, static_cast<off_t>(std::min(offset, size_)), SEEK_SET) < 0) {
        ThrowInputSystemError(errno);
    }
}

std::uint64_t InputFile::Position() const
{
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) {
        ThrowInputSystemError(errno);
    }
    return static_cast<std::uint64_t>(position);
}

}  // namespace tonvelk
