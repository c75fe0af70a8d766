#include "system/AtomicOutputFile.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/TemporaryName.h"
#include "system/ReplaceChecks.h"
#include "system/SignalCleanup.h"
#include "system/windows/Names.h"
#include "system/windows/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace tonvelk {
namespace {

// The longest name NTFS and FAT keep, in UTF-16 units.
constexpr std::size_t kNameMax = 255;

// Lower case only: the system's names ignore case.
constexpr std::string_view kNameLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

std::size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

// "C:" alone, or "C:\" and "\": a drive's or the root's folder keeps its
// separator.
bool IsRootPrefix(const std::string& path, std::size_t end)
{
    return end == 0 || (end == 2 && path[1] == ':');
}

// Marks the open file to be deleted when its last handle closes, or not.
bool MarkForDeletion(HANDLE handle, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

// Nothing beyond what every system keeps: the system removes the file.
struct AtomicOutputFile::SystemState { };

std::string FolderOf(const std::string& path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string::npos) {
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    }
    return path.substr(0, IsRootPrefix(path, separator) ? separator + 1 : separator);
}

AtomicOutputFile::AtomicOutputFile(std::string path, std::string neverReplace)
    : path_(std::move(path)), neverReplace_(std::move(neverReplace)), folder_(FolderOf(path_))
{
    const std::size_t separator = LastSeparator(path_);
    name_ = separator != std::string::npos         ? path_.substr(separator + 1)
            : path_.size() >= 2 && path_[1] == ':' ? path_.substr(2)
                                                   : path_;
    OpenFolder();
    try {
        CheckNameLength();
        RefuseWhatTheRenameWouldRefuse(-1, name_, path_);
        CreateNamed();
    } catch (...) {
        Discard();
        throw;
    }
}

void AtomicOutputFile::OpenFolder()
{
    const DWORD attributes = ::GetFileAttributesW(ExtendedPath(folder_).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (const std::string problem = AccessProblem(folder_, error);
            !problem.empty() && error != ERROR_SHARING_VIOLATION) {
            throw ConversionError(ExitStatus::OutputFailed, "cannot write in " + folder_ + ": " + problem);
        }
        SetErrnoFrom(error);
        ThrowFolderError(folder_, errno);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ThrowFolderError(folder_, ENOTDIR);
    }
}

void AtomicOutputFile::CheckNameLength()
{
    // The name's characters first: Windows would call them an I/O error.
    if (const std::string problem = NameProblem(name_, false); !problem.empty()) {
        throw ConversionError(ExitStatus::OutputFailed, "cannot write " + path_ + ": " + problem);
    }
    if (name_.empty() || Wide(name_).size() > kNameMax) {
        ThrowOutputSystemError(path_, name_.empty() ? EISDIR : ENAMETOOLONG);
    }
}

// A named file, marked for deletion from the start: whatever ends the
// program, a kill included, the system removes it with the last handle.
void AtomicOutputFile::CreateNamed()
{
    DWORD error = 0;
    const bool made = TryTemporaryNames(kNameLetters, [&](const std::string& name) {
        const std::string temporary = folder_ + (folder_.back() == '\\' || folder_.back() == '/' ? "" : "\\") + name;
        const HANDLE handle = ::CreateFileW(ExtendedPath(temporary).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            return error == ERROR_FILE_EXISTS ? NameAttempt::Taken : NameAttempt::Failed;
        }
        if (!MarkForDeletion(handle, true)) {
            error = ::GetLastError();
            ::CloseHandle(handle);
            ::DeleteFileW(ExtendedPath(temporary).c_str());
            return NameAttempt::Failed;
        }
        fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
            ::CloseHandle(handle);
            ThrowFolderError(folder_, EMFILE);
        }
        tempName_ = temporary;
        return NameAttempt::Made;
    });
    if (!made) {
        SetErrnoFrom(error);
        ThrowFolderError(folder_, errno);
    }
}

AtomicOutputFile::~AtomicOutputFile()
{
    Discard();
}

void AtomicOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    WriteAll(fd_, bytes, path_);
}

void AtomicOutputFile::Restart()
{
    if (::_lseeki64(fd_, 0, SEEK_SET) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    if (!::SetEndOfFile(HandleOf(fd_))) {
        SetErrnoFrom(::GetLastError());
        ThrowOutputSystemError(path_, errno);
    }
}

void AtomicOutputFile::Commit()
{
    const HANDLE handle = HandleOf(fd_);
    if (!::FlushFileBuffers(handle)) {
        SetErrnoFrom(::GetLastError());
        ThrowOutputSystemError(path_, errno);
    }
    // Kept once complete, then put in the output's place; Ctrl+C waits
    // until both are done.
    SignalsBlocked blocked;
    if (!MarkForDeletion(handle, false)) {
        SetErrnoFrom(::GetLastError());
        ThrowOutputSystemError(path_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::_close(fd) != 0) {
        ThrowOutputSystemError(path_, errno);
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails where a file is.
    const DWORD replace = neverReplace_.empty() ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!::MoveFileExW(ExtendedPath(tempName_).c_str(), ExtendedPath(path_).c_str(),
                       replace | MOVEFILE_WRITE_THROUGH)) {
        const DWORD failure = ::GetLastError();
        if (!neverReplace_.empty() && (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS)) {
            ThrowAppeared();  // Discard() removes the temporary file
        }
        SetErrnoFrom(failure);
        const int error = errno;
        ThrowOutputSystemError(path_, error);  // Discard() removes the temporary file
    }
    tempName_.clear();
}

void AtomicOutputFile::Discard() noexcept
{
    if (fd_ >= 0) {
        ::_close(fd_);  // marked for deletion: it goes with the handle
        fd_ = -1;
        tempName_.clear();
    }
    if (!tempName_.empty()) {
        ::DeleteFileW(ExtendedPath(tempName_).c_str());
        tempName_.clear();
    }
}

}  // namespace tonvelk
