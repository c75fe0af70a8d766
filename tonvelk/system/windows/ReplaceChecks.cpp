#include "system/ReplaceChecks.h"

#include "common/ConversionError.h"
#include "system/windows/Names.h"
#include "system/windows/Text.h"

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw ConversionError(ExitStatus::OutputFailed, "cannot write " + path + ": " + why);
}

}  // namespace

// Windows has no sticky folders and no immutable or append-only flags; what
// stops a replace there is the read-only attribute, and another program
// that holds the file open: without letting others delete it, and with it
// too, since a file still open cannot be replaced by a move.
void RefuseWhatTheRenameWouldRefuse(int, const std::string&, const std::string& path)
{
    const std::wstring wide = ExtendedPath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;  // nothing there yet; a folder is refused by name
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        Refuse(path, "it is write-protected");
    }
    // What the final replace needs: the right to delete it, and no other
    // handle open on it (asked for by sharing nothing).
    const HANDLE handle = ::CreateFileW(wide.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            Refuse(path, "another program has it open, so it cannot be replaced");
        }
        if (error == ERROR_ACCESS_DENIED) {
            Refuse(path, "it is write-protected");
        }
        return;
    }
    ::CloseHandle(handle);
}

}  // namespace tonvelk
