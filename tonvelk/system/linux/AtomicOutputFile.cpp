#include "system/AtomicOutputFile.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/TemporaryName.h"
#include "system/ReplaceChecks.h"
#include "system/SignalCleanup.h"
#include "system/linux/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

// A name of our own: upper and lower case letters and digits.
constexpr std::string_view kNameLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A signal is ending the program: the file is neither made nor named, so
// the signal's clean-up has nothing to miss.
void RefuseWhenEnding(const TemporaryFileStep& step, const std::string& path)
{
    if (!step.Allowed()) {
        throw ConversionError(ExitStatus::OutputFailed, "cannot write " + path + ": the converter is ending");
    }
}

std::string ProcPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file with no name in the folder open as `folderFd`, or -1 where the file
// system (or a missing /proc) does not allow one.
int CreateUnnamed(int folderFd)
{
    // Mode 0666 less the umask, as for any new file.
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;  // not on this file system: a named one says why, if anything is wrong
    }
    // The name is given through /proc (linking the descriptor itself needs a
    // privilege); without /proc the file could never be named.
    if (::access(ProcPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct AtomicOutputFile::SystemState {
    int folderFd = -1;
    int signalSlot = -1;
    std::uint64_t written = 0;
    std::uint64_t writeBackStart = 0;

    // Links the complete unnamed file `fd` into the folder under a hidden
    // name; the rename that follows gives it the output's.
    std::string GiveTemporaryName(int fd, const std::string& path);
    // Hands what was written of `fd` to the disk, 8 MiB at a time.
    void StartWriteBack(int fd);
};

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

AtomicOutputFile::AtomicOutputFile(std::string path, std::string neverReplace)
    : path_(std::move(path)),
      neverReplace_(std::move(neverReplace)),
      folder_(FolderOf(path_)),
      name_(std::filesystem::path(path_).filename().string()),
      system_(std::make_unique<SystemState>())
{
    OpenFolder();
    try {
        CheckNameLength();
        RefuseWhatTheRenameWouldRefuse(system_->folderFd, name_, path_);
        fd_ = CreateUnnamed(system_->folderFd);
        if (fd_ < 0) {
            CreateNamed();
        }
    } catch (...) {
        Discard();
        throw;
    }
}

void AtomicOutputFile::OpenFolder()
{
    // O_PATH: a folder one may write in but not list is still a place for
    // the file.
    system_->folderFd = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (system_->folderFd < 0) {
        ThrowFolderError(folder_, errno);
    }
}

// The temporary file's short name fits where the output's may not: without
// this check a name too long would fail only at the rename, after all the work.
void AtomicOutputFile::CheckNameLength()
{
    const long limit = ::fpathconf(system_->folderFd, _PC_NAME_MAX);
    if (name_.empty() || (limit > 0 && name_.size() > static_cast<std::size_t>(limit))) {
        ThrowOutputSystemError(path_, name_.empty() ? EISDIR : ENAMETOOLONG);
    }
}

void AtomicOutputFile::CreateNamed()
{
    int error = 0;
    const bool made = TryTemporaryNames(kNameLetters, [&](const std::string& name) {
        const TemporaryFileStep step;
        RefuseWhenEnding(step, path_);
        // O_EXCL: converters writing the same output at once never share a
        // temporary file.
        fd_ = ::openat(system_->folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempName_ = name;
            system_->signalSlot = RegisterTemporaryFile(system_->folderFd, tempName_);
            return NameAttempt::Made;
        }
        error = errno;
        return error == EEXIST ? NameAttempt::Taken : NameAttempt::Failed;
    });
    if (!made) {
        ThrowFolderError(folder_, error);
    }
}

std::string AtomicOutputFile::SystemState::GiveTemporaryName(int fd, const std::string& path)
{
    std::string given;
    int error = 0;
    const bool made = TryTemporaryNames(kNameLetters, [&](const std::string& name) {
        const TemporaryFileStep step;
        RefuseWhenEnding(step, path);
        if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            given = name;
            signalSlot = RegisterTemporaryFile(folderFd, given);
            return NameAttempt::Made;
        }
        error = errno;
        return error == EEXIST ? NameAttempt::Taken : NameAttempt::Failed;
    });
    if (!made) {
        ThrowOutputSystemError(path, error);
    }
    return given;
}

AtomicOutputFile::~AtomicOutputFile()
{
    Discard();
}

void AtomicOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    WriteAll(fd_, bytes, path_);
    system_->written += bytes.size();
    system_->StartWriteBack(fd_);
}

void AtomicOutputFile::SystemState::StartWriteBack(int fd)
{
#ifdef __linux__
    // Hands each finished 8 MiB to the disk while the conversion goes on, so
    // the fsync in Commit() has little left to wait for. Only a hint: errors
    // surface in fsync.
    constexpr std::uint64_t kWriteBackChunk = 8u << 20;
    if (written - writeBackStart >= kWriteBackChunk) {
        ::sync_file_range(fd, static_cast<off_t>(writeBackStart), static_cast<off_t>(written - writeBackStart),
                          SYNC_FILE_RANGE_WRITE);
        writeBackStart = written;
    }
#endif
}

void AtomicOutputFile::Restart()
{
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    system_->written = 0;
    system_->writeBackStart = 0;
}

void AtomicOutputFile::Commit()
{
    // fsync before the rename: otherwise a crash could leave the new name
    // pointing at a file whose data never reached the disk.
    if (::fsync(fd_) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (tempName_.empty()) {
        tempName_ = system_->GiveTemporaryName(fd_, path_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (neverReplace_.empty()) {
        if (::renameat(system_->folderFd, tempName_.c_str(), system_->folderFd, name_.c_str()) != 0) {
            ThrowOutputSystemError(path_, errno);
        }
    } else {
        PutInPlaceOfNothing();
    }
    {
        SignalsBlocked blocked;
        ForgetTemporaryFile(system_->signalSlot);
        tempName_.clear();
    }
    // Makes the rename itself durable. Some file systems cannot sync a
    // folder; the file is complete either way, so failures are ignored.
    if (const int folder = ::openat(system_->folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The rename that fails where a file is; where the file system has no such
// rename, a link, which never replaces either, and the temporary name
// removed.
void AtomicOutputFile::PutInPlaceOfNothing()
{
    if (::renameat2(system_->folderFd, tempName_.c_str(), system_->folderFd, name_.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno == EEXIST) {
        ThrowAppeared();
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ThrowOutputSystemError(path_, errno);
    }
    if (::linkat(system_->folderFd, tempName_.c_str(), system_->folderFd, name_.c_str(), 0) != 0) {
        if (errno == EEXIST) {
            ThrowAppeared();
        }
        ThrowOutputSystemError(path_, errno);
    }
    ::unlinkat(system_->folderFd, tempName_.c_str(), 0);
}

void AtomicOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        SignalsBlocked blocked;
        ::unlinkat(system_->folderFd, tempName_.c_str(), 0);
        ForgetTemporaryFile(system_->signalSlot);
        tempName_.clear();
    }
    if (system_->folderFd >= 0) {
        ::close(system_->folderFd);
        system_->folderFd = -1;
    }
}

}  // namespace tonvelk
