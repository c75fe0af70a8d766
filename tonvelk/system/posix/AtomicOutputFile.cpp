#include "system/AtomicOutputFile.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/TemporaryName.h"
#include "system/ReplaceChecks.h"
#include "system/SignalCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

// Attempts at a free temporary name before giving up.
constexpr int kNameAttempts = 100;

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

}  // namespace

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

AtomicOutputFile::AtomicOutputFile(std::string path, std::string neverReplace)
    : path_(std::move(path)), neverReplace_(std::move(neverReplace)), folder_(FolderOf(path_)),
      name_(std::filesystem::path(path_).filename().string())
{
    OpenFolder();
    try {
        CheckNameLength();
        RefuseWhatTheRenameWouldRefuse(folderFd_, name_, path_);
        if (!CreateUnnamed()) {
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
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        ThrowFolderError(folder_, errno);
    }
}

// The temporary file's short name fits where the output's may not: without
// this check a name too long would fail only at the rename, after all the work.
void AtomicOutputFile::CheckNameLength()
{
    const long limit = ::fpathconf(folderFd_, _PC_NAME_MAX);
    if (name_.empty() || (limit > 0 && name_.size() > static_cast<std::size_t>(limit))) {
        ThrowOutputSystemError(path_, name_.empty() ? EISDIR : ENAMETOOLONG);
    }
}

bool AtomicOutputFile::CreateUnnamed()
{
    // Mode 0666 less the umask, as for any new file.
    fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        return false;  // not on this file system: a named one says why, if anything is wrong
    }
    // The name is given through /proc (linking the descriptor itself needs a
    // privilege); without /proc the file could never be named.
    if (::access(ProcPath(fd_).c_str(), F_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void AtomicOutputFile::CreateNamed()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = RandomTemporaryName(kNameLetters);
        const TemporaryFileStep step;
        RefuseWhenEnding(step, path_);
        // O_EXCL: converters writing the same output at once never share a
        // temporary file.
        fd_ = ::openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempName_ = name;
            signalSlot_ = RegisterTemporaryFile(folderFd_, tempName_);
            return;
        }
        error = errno;
    }
    ThrowFolderError(folder_, error);
}

// Links the complete unnamed file into the folder under a hidden name; the
// rename that follows gives it the output's.
void AtomicOutputFile::GiveTemporaryName()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = RandomTemporaryName(kNameLetters);
        const TemporaryFileStep step;
        RefuseWhenEnding(step, path_);
        if (::linkat(AT_FDCWD, ProcPath(fd_).c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempName_ = name;
            signalSlot_ = RegisterTemporaryFile(folderFd_, tempName_);
            return;
        }
        error = errno;
    }
    ThrowOutputSystemError(path_, error);
}

AtomicOutputFile::~AtomicOutputFile()
{
    Discard();
}

void AtomicOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    WriteAll(fd_, bytes, path_);
    written_ += bytes.size();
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

void AtomicOutputFile::Restart()
{
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    written_ = 0;
    writeBackStart_ = 0;
}

void AtomicOutputFile::Commit()
{
    // fsync before the rename: otherwise a crash could leave the new name
    // pointing at a file whose data never reached the disk.
    if (::fsync(fd_) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (tempName_.empty()) {
        GiveTemporaryName();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (neverReplace_.empty()) {
        if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
            ThrowOutputSystemError(path_, errno);
        }
    } else {
        PutInPlaceOfNothing();
    }
    {
        SignalsBlocked blocked;
        ForgetTemporaryFile(signalSlot_);
        tempName_.clear();
    }
    // Makes the rename itself durable. Some file systems cannot sync a
    // folder; the file is complete either way, so failures are ignored.
    if (const int folder = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The rename that fails where a file is; where the file system has no such
// rename, a link, which never replaces either, and the temporary name
// removed.
void AtomicOutputFile::PutInPlaceOfNothing()
{
    if (::renameat2(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno == EEXIST) {
        ThrowAppeared();
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ThrowOutputSystemError(path_, errno);
    }
    if (::linkat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str(), 0) != 0) {
        if (errno == EEXIST) {
            ThrowAppeared();
        }
        ThrowOutputSystemError(path_, errno);
    }
    ::unlinkat(folderFd_, tempName_.c_str(), 0);
}

void AtomicOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        SignalsBlocked blocked;
        ::unlinkat(folderFd_, tempName_.c_str(), 0);
        ForgetTemporaryFile(signalSlot_);
        tempName_.clear();
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

}  // namespace tonvelk
