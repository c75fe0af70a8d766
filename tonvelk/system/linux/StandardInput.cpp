/*
 * Turns standard input into a seekable descriptor positioned at 0, which the caller must close. A
 * regular file still at its start is merely duplicated; other input, except a terminal, is copied
 * to its end into a nameless temporary file that vanishes with its last descriptor. Failures on
 * the way are thrown, not returned. Two predicates compare a file's identity with that of
 * descriptor 0, to tell whether it is the same input.
 */
#include "system/StandardInput.h"

#include "common/ConversionError.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& reason)
{
    throw ConversionError(ExitStatus::InputUnreadable, "cannot be read: " + reason);
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file in `folder` that has no name: made without one where the file
// system can, otherwise named and removed at once.
int UnnamedFile(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string name = folder + "/.tonvelk-stdin-XXXXXX";
    // mkostemp() replaces the X's inside `name` itself, so the unlink below gets the real name.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) {
        Refuse("cannot make a temporary file in " + folder + " to hold standard input: " + std::strerror(errno));
    }
    ::unlink(name.c_str());
    return named;
}

// Reads what standard input has next into `into`; 0 at its end. Waits when
// it was left non-blocking.
std::size_t ReadStandardInput(std::span<char> into)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, into.data(), into.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // Sleeps until there is data or the other end closes, instead of spinning on a
        // non-blocking descriptor; the loop then reads again.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            ::poll(&ready, 1, -1);
        } else if (errno == EBADF) {
            Refuse("standard input is closed");
        } else if (errno != EINTR) {
            ThrowInputSystemError(errno);
        }
    }
}

void WriteAllTo(int fd, const char* bytes, std::size_t count, const std::string& folder)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that accepts nothing sets no errno, so it is reported as a full disk rather
            // than retried forever.
            const int error = put < 0 ? errno : ENOSPC;
            Refuse("cannot copy standard input to a temporary file in " + folder + ": " + std::strerror(error));
        }
        // A short write is normal: after 4096 of 65536 bytes, the next round writes the remaining
        // 61440.
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

}  // namespace

bool IsStandardInputPipe(const FileFacts& file)
{
    FileFacts input;
    return (file.kind == FileKind::Fifo || file.kind == FileKind::Socket) && FactsOf(STDIN_FILENO, input) &&
           input.identity.IsSameFileAs(file.identity);
}

bool IsStandardInput(const FileFacts& file)
{
    FileFacts input;
    // Unlike IsStandardInputPipe, this accepts regular files as well. If descriptor 0 is closed,
    // FactsOf fails and the answer is false.
    return (file.kind == FileKind::Fifo || file.kind == FileKind::Socket || file.kind == FileKind::Regular) &&
           FactsOf(STDIN_FILENO, input) && input.kind == file.kind && input.identity.IsSameFileAs(file.identity);
}

int OpenStandardInput(bool* fromStream)
{
    struct stat info { };
    const bool known = ::fstat(STDIN_FILENO, &info) == 0;
    if (fromStream != nullptr) {
        *fromStream = known && !S_ISREG(info.st_mode);
    }
    // The offset matters: if something has already read 100 bytes, the input starts at byte 100,
    // so the rest is copied to make it start at 0.
    if (known && S_ISREG(info.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        // The duplicate shares its file offset with descriptor 0, so reading or seeking one moves
        // the other.
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            ThrowInputSystemError(errno);
        }
        return fd;
    }
    // Nobody types a sound file; waiting for one would look like a hang.
    if (::isatty(STDIN_FILENO) == 1) {
        Refuse("standard input is a terminal; give a file, or pipe one in");
    }
    const std::string folder = TemporaryFolder();
    const int fd = UnnamedFile(folder);
    std::array<char, 65536> block;
    try {
        // A read of 0 bytes means the end of the input and ends the loop; empty input gives an
        // empty file.
        while (const std::size_t got = ReadStandardInput(block)) {
            WriteAllTo(fd, block.data(), got, folder);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Copying left the offset at the end of the file, where a reader would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowInputSystemError(error);
    }
    return fd;
}

}  // namespace tonvelk
