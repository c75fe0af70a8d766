#include "system/Files.h"

#include "common/ConversionError.h"
#include "system/windows/Names.h"
#include "system/windows/Text.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>

namespace tonvelk {
namespace {

// What a handle is: a file or folder on a disk has an identity; a pipe, the
// console or NUL has none (an identity of zeros matches nothing).
bool FactsOfHandle(HANDLE handle, FileFacts& facts)
{
    facts = {};
    switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE:
        facts.kind = FileKind::Fifo;
        return true;
    case FILE_TYPE_CHAR:
        facts.kind = FileKind::CharacterDevice;
        return true;
    case FILE_TYPE_DISK:
        break;
    default:
        if (::GetLastError() != NO_ERROR) {
            SetErrnoFrom(::GetLastError());
            return false;
        }
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        SetErrnoFrom(::GetLastError());
        return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        facts.kind = FileKind::Link;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = FileKind::Folder;
    } else {
        facts.kind = FileKind::Regular;
    }
    facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts.identity.volume = info.dwVolumeSerialNumber;
    facts.identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

int DescriptorFor(HANDLE handle, int flags)
{
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

}  // namespace

bool FactsOf(int fd, FileFacts& facts)
{
    const HANDLE handle = HandleOf(fd);
    if (handle == nullptr) {
        errno = EBADF;
        return false;
    }
    return FactsOfHandle(handle, facts);
}

bool FactsAt(const std::string& path, bool followLink, FileFacts& facts)
{
    // No access asked for: only the facts. BACKUP_SEMANTICS opens folders.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const std::wstring name = ExtendedPath(path);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A device by its name (CON with no console to open, say) is still
        // the device: writing into it says what is missing.
        if (!name.empty() && name == Wide(path) && !name.starts_with(L"\\")) {
            facts = {};
            facts.kind = FileKind::CharacterDevice;
            return true;
        }
        // A name Windows cannot hold names no file: nothing is there, and
        // opening or making it says why.
        SetErrnoFrom(error == ERROR_INVALID_NAME ? ERROR_FILE_NOT_FOUND : error);
        return false;
    }
    const bool known = FactsOfHandle(handle, facts);
    ::CloseHandle(handle);
    return known;
}

int OpenForReading(const std::string& path)
{
    // Others may go on writing, renaming or deleting it, as on Linux: the
    // output may be this very file, which is then refused as the same file.
    const HANDLE handle =
        ::CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Where the C library's words would blame the wrong thing.
        std::string problem = NameProblem(path, true);
        if (problem.empty()) {
            problem = AccessProblem(path, error);
        }
        if (!problem.empty()) {
            throw ConversionError(ExitStatus::InputUnreadable, "cannot be read: " + problem);
        }
        SetErrnoFrom(error);
        return -1;
    }
    return DescriptorFor(handle, _O_RDONLY);
}

int OpenStreamForWriting(const std::string& path, FileKind)
{
    const HANDLE handle = ::CreateFileW(ExtendedPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (IsConsoleName(path) && ::GetConsoleWindow() == nullptr) {
            throw ConversionError(ExitStatus::OutputFailed,
                                  "cannot write " + path +
                                      ": there is no console to write to (the converter was "
                                      "started without one, as from a window or a service); name a file, or - for "
                                      "standard output");
        }
        SetErrnoFrom(error);
        return -1;
    }
    return DescriptorFor(handle, _O_WRONLY);
}

void WillReadSequentially(int)
{
    // Said when it was opened (FILE_FLAG_SEQUENTIAL_SCAN).
}

std::ptrdiff_t ReadSome(int fd, std::span<std::uint8_t> into)
{
    return ::_read(fd, into.data(), static_cast<unsigned>(std::min<std::size_t>(into.size(), INT_MAX)));
}

std::ptrdiff_t WriteSome(int fd, std::span<const std::uint8_t> bytes)
{
    const HANDLE handle = HandleOf(fd);
    if (handle == nullptr) {
        errno = EBADF;
        return -1;
    }
    // A console shows its own code page's letters for bytes: the UTF-8 of a
    // message (a file's name) goes to it as UTF-16.
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring text = Wide(std::string(bytes.begin(), bytes.end()));
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            SetErrnoFrom(::GetLastError());
            return -1;
        }
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    // Straight to the handle (every descriptor here is binary): the C
    // library would call a pipe whose reader went away an invalid argument.
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX)), &written,
                     nullptr)) {
        SetErrnoFrom(::GetLastError());
        return -1;
    }
    return static_cast<std::ptrdiff_t>(written);
}

std::int64_t SeekTo(int fd, std::int64_t offset, bool fromHere)
{
    return ::_lseeki64(fd, offset, fromHere ? SEEK_CUR : SEEK_SET);
}

int CloseDescriptor(int fd)
{
    return ::_close(fd);
}

int DuplicateDescriptor(int fd)
{
    return ::_dup(fd);
}

int RedirectDescriptor(int source, int target)
{
    return ::_dup2(source, target);
}

int OpenNullDevice()
{
    return ::_open("NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool IsInSystemFolder(const std::string&)
{
    return false;  // its devices are names (NUL), not links in a folder
}

}  // namespace tonvelk
