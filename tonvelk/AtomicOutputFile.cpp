#include "AtomicOutputFile.h"

#include "ConversionError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

constexpr std::array<int, 3> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file a signal handler must remove. A signal handler can only
// read plain memory, so the path is kept in a fixed buffer; the signals are
// blocked while it changes.
std::array<char, 4096> gTemporaryPath{};
volatile std::sig_atomic_t gHaveTemporary = 0;

extern "C" void RemoveTemporaryAndDie(int signal)
{
    if (gHaveTemporary != 0) {
        ::unlink(gTemporaryPath.data());
    }
    // End by the same signal, so the parent sees why we stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals) {
            sigaddset(&set, s);
        }
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

std::string DirectoryOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncDirectory(const std::string& directory)
{
    // Makes the rename itself durable. Some file systems cannot sync a
    // directory; the file is complete either way, so failures are ignored.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path))
{
    std::string pattern = DirectoryOf(path_) + "/.tonvelk-XXXXXX";
    if (pattern.size() >= gTemporaryPath.size()) {
        ThrowOutputSystemError(path_, ENAMETOOLONG);
    }
    CleanupSignalsBlocked blocked;
    // mkostemp opens with O_EXCL and a unique name, so converters writing the
    // same output at once never share a temporary file.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        ThrowOutputSystemError(path_, errno);
    }
    tempPath_ = pattern;
    std::memcpy(gTemporaryPath.data(), tempPath_.c_str(), tempPath_.size() + 1);
    gHaveTemporary = 1;
    if (::fchmod(fd_, NewFileMode()) != 0) {
        const int error = errno;
        Discard();
        ThrowOutputSystemError(path_, error);
    }
}

AtomicOutputFile::~AtomicOutputFile()
{
    Discard();
}

void AtomicOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowOutputSystemError(path_, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        written_ += static_cast<std::uint64_t>(written);
    }
    StartWriteBack();
}

void AtomicOutputFile::StartWriteBack()
{
#ifdef __linux__
    // Hands each finished 8 MiB to the disk while the conversion goes on, so
    // the fsync in Commit() has little left to wait for. Only a hint: errors
    // surface in fsync.
    constexpr std::uint64_t kWriteBackChunk = 8u << 20;
    if (written_ - writeBackStart_ >= kWriteBackChunk) {
        ::sync_file_range(fd_, static_cast<off_t>(writeBackStart_), static_cast<off_t>(written_ - writeBackStart_),
                          SYNC_FILE_RANGE_WRITE);
        writeBackStart_ = written_;
    }
#endif
}

void AtomicOutputFile::Commit()
{
    // fsync before the rename: otherwise a crash could leave the new name
    // pointing at a file whose data never reached the disk.
    if (::fsync(fd_) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    {
        CleanupSignalsBlocked blocked;
        gHaveTemporary = 0;
        tempPath_.clear();
    }
    SyncDirectory(DirectoryOf(path_));
}

void AtomicOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        CleanupSignalsBlocked blocked;
        ::unlink(tempPath_.c_str());
        gHaveTemporary = 0;
        tempPath_.clear();
    }
}

void AtomicOutputFile::RemoveTemporaryOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) {
        sigaddset(&action.sa_mask, s);
    }
    for (int s : kCleanupSignals) {
        // A signal ignored at start (as under nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaction(s, &action, nullptr);
        }
    }
}

}  // namespace tonvelk
