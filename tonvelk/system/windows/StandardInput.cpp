/*
 * Presents standard input to the caller as a C descriptor over a disk file. A redirected file
 * still at offset 0 is used directly through a duplicated handle; other input is first copied to
 * its end into a temporary file that deletes itself. Failures leave as exceptions, with Windows
 * codes passed through errno for their wording.
 */
#include "system/StandardInput.h"

#include "common/ConversionError.h"
#include "system/windows/Text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& reason)
{
    throw ConversionError(ExitStatus::InputUnreadable, "cannot be read: " + reason);
}

[[noreturn]] void RefuseWithError(const std::string& reason, DWORD error)
{
    // strerror reads errno, so the Windows code has to be translated before the message is built.
    SetErrnoFrom(error);
    Refuse(reason + ": " + std::strerror(errno));
}

// A file in the temporary folder that goes when its last handle is closed.
HANDLE UnnamedFile(std::wstring& folder)
{
    std::array<wchar_t, MAX_PATH + 1> path{};
    if (::GetTempPathW(static_cast<DWORD>(path.size()), path.data()) == 0) {
        RefuseWithError("there is no temporary folder to hold standard input", ::GetLastError());
    }
    folder = path.data();
    std::array<wchar_t, MAX_PATH + 1> name{};
    // With 0 as its number, this call also creates an empty file to reserve the name; hence
    // CREATE_ALWAYS below, and the delete if that open fails.
    if (::GetTempFileNameW(folder.c_str(), L"tvk", 0, name.data()) == 0) {
        RefuseWithError("cannot make a temporary file in " + Utf8(folder.c_str()) + " to hold standard input",
                        ::GetLastError());
    }
    const HANDLE file = ::CreateFileW(name.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, since DeleteFileW may overwrite the last error.
        const DWORD error = ::GetLastError();
        ::DeleteFileW(name.data());
        RefuseWithError("cannot make a temporary file in " + Utf8(folder.c_str()) + " to hold standard input", error);
    }
    return file;
}

}  // namespace

bool IsStandardInputPipe(const FileFacts&)
{
    return false;
}

bool IsStandardInput(const FileFacts& file)
{
    // Pipes have no identity here; a file redirected in (< FILE) has.
    FileFacts input;
    return file.kind == FileKind::Regular && FactsOf(0, input) && input.kind == FileKind::Regular &&
           input.identity.IsSameFileAs(file.identity);
}

// `fromStream` may be null. It tells the kind of input, not whether a copy was made: a disk file
// read from offset 4096 gives false and is still copied.
int OpenStandardInput(bool* fromStream)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        Refuse("standard input is closed");
    }
    if (fromStream != nullptr) {
        *fromStream = ::GetFileType(input) != FILE_TYPE_DISK;
    }
    DWORD mode = 0;
    // Nobody types a sound file; waiting for one would look like a hang.
    if (::GetConsoleMode(input, &mode)) {
        Refuse("standard input is a terminal; give a file, or pipe one in");
    }
    LARGE_INTEGER here{};
    // A move of zero bytes from FILE_CURRENT only reports the position. Past 0, the copy makes the
    // first unread byte offset 0 of the result.
    if (::GetFileType(input) == FILE_TYPE_DISK && ::SetFilePointerEx(input, LARGE_INTEGER{}, &here, FILE_CURRENT) &&
        here.QuadPart == 0) {
        HANDLE copy = nullptr;
        // The descriptor will own and close its handle; a duplicate keeps the process's standard
        // input open.
        if (!::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
            SetErrnoFrom(::GetLastError());
            ThrowInputSystemError(errno);
        }
        return ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    }
    std::wstring folder;
    const HANDLE file = UnnamedFile(folder);
    std::array<char, 65536> block;
    // 150000 bytes from a disk file arrive as 65536, 65536 and 18928, then a read of 0 ends the
    // loop. Empty input leaves an empty file.
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;  // the writer is done
            }
            ::CloseHandle(file);
            SetErrnoFrom(error);
            ThrowInputSystemError(errno);
        }
        if (got == 0) {
            break;
        }
        DWORD put = 0;
        if (!::WriteFile(file, block.data(), got, &put, nullptr) || put != got) {
            // A short write that sets no error is reported as a full disk.
            const DWORD error = put != got && ::GetLastError() == NO_ERROR ? ERROR_DISK_FULL : ::GetLastError();
            ::CloseHandle(file);
            RefuseWithError("cannot copy standard input to a temporary file in " + Utf8(folder.c_str()), error);
        }
    }
    // Writing left the position at the end, where the first read would find nothing.
    if (!::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        SetErrnoFrom(error);
        ThrowInputSystemError(errno);
    }
    // Closing this descriptor closes the last handle, which deletes the temporary file.
    return ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
}

}  // namespace tonvelk
