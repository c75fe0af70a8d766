// The C++ library's folder iterators (std::filesystem, which the folder
// walks of --batch use) list a folder with _wopendir, _wreaddir and
// _wclosedir. mingw-w64's own make the folder's full path in a buffer of 260
// characters without checking that it fits, and past that list another
// folder, the current one: files of a deep folder were left out without a
// word, or taken from the wrong place. These take their place in the
// converter (the linker is told to take them from here): the same contract,
// the folder found by its long \\?\ form, as every other file is.
#include "system/windows/Names.h"
#include "system/windows/Text.h"

#include <cerrno>
#include <cwchar>
#include <dirent.h>

namespace tonvelk {
namespace {

struct FolderListing {
    _wdirent entry{};
    std::wstring pattern;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool pending = false;  // `found` holds the next entry
    long position = 0;
};

bool Start(FolderListing& listing)
{
    listing.find =
        ::FindFirstFileExW(listing.pattern.c_str(), FindExInfoBasic, &listing.found, FindExSearchNameMatch, nullptr, 0);
    if (listing.find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
            SetErrnoFrom(error);
            return false;
        }
        listing.pending = false;  // an empty folder (not even . and ..)
        return true;
    }
    listing.pending = true;
    listing.position = 0;
    return true;
}

FolderListing* ListingOf(_WDIR* folder)
{
    return reinterpret_cast<FolderListing*>(folder);
}

}  // namespace
}  // namespace tonvelk

extern "C" {

_WDIR* _wopendir(const wchar_t* path)
{
    using namespace tonvelk;
    if (path == nullptr || *path == L'\0') {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring folder = ExtendedPath(std::wstring(path));
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetErrnoFrom(::GetLastError());
        return nullptr;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* listing = new FolderListing;
    listing->pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
    if (!Start(*listing)) {
        delete listing;
        return nullptr;
    }
    return reinterpret_cast<_WDIR*>(listing);
}

// Null at the end with errno untouched; null with errno set on a failure.
_wdirent* _wreaddir(_WDIR* folder)
{
    using namespace tonvelk;
    FolderListing& listing = *ListingOf(folder);
    if (!listing.pending) {
        if (listing.find == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        if (!::FindNextFileW(listing.find, &listing.found)) {
            if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
                SetErrnoFrom(error);
            }
            return nullptr;
        }
    }
    listing.pending = false;
    ++listing.position;
    std::wcsncpy(listing.entry.d_name, listing.found.cFileName, 259);
    listing.entry.d_name[259] = L'\0';
    listing.entry.d_namlen = static_cast<unsigned short>(std::wcslen(listing.entry.d_name));
    return &listing.entry;
}

int _wclosedir(_WDIR* folder)
{
    using namespace tonvelk;
    FolderListing* listing = ListingOf(folder);
    if (listing->find != INVALID_HANDLE_VALUE) {
        ::FindClose(listing->find);
    }
    delete listing;
    return 0;
}

void _wrewinddir(_WDIR* folder)
{
    using namespace tonvelk;
    FolderListing& listing = *ListingOf(folder);
    if (listing.find != INVALID_HANDLE_VALUE) {
        ::FindClose(listing.find);
        listing.find = INVALID_HANDLE_VALUE;
    }
    Start(listing);
}

long _wtelldir(_WDIR* folder)
{
    return tonvelk::ListingOf(folder)->position;
}

void _wseekdir(_WDIR* folder, long position)
{
    _wrewinddir(folder);
    while (tonvelk::ListingOf(folder)->position < position && _wreaddir(folder) != nullptr) {
    }
}

}  // extern "C"
