#include "output/AtomicOutputFile.h"

#include "common/ConversionError.h"
#include "output/SignalCleanup.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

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

[[noreturn]] void ThrowFolderError(const std::string& folder, int error)
{
    throw ConversionError(ExitStatus::OutputFailed, "cannot write in " + folder + ": " + std::strerror(error));
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path))
{
    const std::string folder = FolderOf(path_);
    std::string pattern = folder + "/.tonvelk-XXXXXX";
    if (pattern.size() >= PATH_MAX) {
        ThrowOutputSystemError(path_, ENAMETOOLONG);
    }
    {
        SignalsBlocked blocked;
        // mkostemp opens with O_EXCL and a unique name, so converters writing
        // the same output at once never share a temporary file.
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            ThrowFolderError(folder, errno);
        }
        tempPath_ = pattern;
        SetTemporaryFileForSignals(tempPath_);
    }
    if (::fchmod(fd_, NewFileMode()) != 0) {
        const int error = errno;
        Discard();
        ThrowOutputSystemError(path_, error);
    }
    CheckNameLength(folder);
}

// The temporary file's short name fits where the output's may not: without
// this check a name too long would fail only at the rename, after all the work.
void AtomicOutputFile::CheckNameLength(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string name = std::filesystem::path(path_).filename().string();
    if (limit > 0 && name.size() > static_cast<std::size_t>(limit)) {
        Discard();
        ThrowOutputSystemError(path_, ENAMETOOLONG);
    }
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
        SignalsBlocked blocked;
        ClearTemporaryFileForSignals();
        tempPath_.clear();
    }
    SyncDirectory(FolderOf(path_));
}

void AtomicOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        SignalsBlocked blocked;
        ::unlink(tempPath_.c_str());
        ClearTemporaryFileForSignals();
        tempPath_.clear();
    }
}

}  // namespace tonvelk
