#include "system/windows/Names.h"

#include "system/windows/Text.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>
#include <vector>

namespace tonvelk {
namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The names Windows keeps for devices, with or without an extension.
bool IsDeviceName(std::wstring_view name)
{
    // The stem ends at the first dot, then loses trailing spaces and colons: "nul.tar.gz", "con :"
    // and "Com1 .txt" give NUL, CON and COM1.
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) {
        stem.pop_back();
    }
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    static constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN",    L"AUX",
                                                                  L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) {
        return true;
    }
    // COM1 to COM9 and LPT1 to LPT9; COM0 and COM10 are ordinary names.
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

// Empty on failure. The first call counts the terminating null and a successful second one does
// not: for C:\a they return 5 and 4. A length not below size means that the call failed or that
// the current folder grew longer in between.
std::wstring FullPathOf(const std::wstring& name)
{
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    return full;
}

// Splits an absolute path into its root (C: or \\server\share) and the rest.
void SplitRoot(const std::wstring& full, std::wstring& root, std::wstring& rest)
{
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        std::size_t end = 2;
        // Passes over the server, with its separator, then the share, without it: \\srv\pub\a.wav
        // stops at index 9, giving the root \\srv\pub and the rest \a.wav.
        for (int part = 0; part < 2 && end < full.size(); ++part) {
            const std::size_t next = full.find_first_of(L"\\/", end);
            end = next == std::wstring::npos ? full.size() : next + (part == 0 ? 1 : 0);
        }
        root = L"\\\\" + full.substr(2, end - 2);
        rest = full.substr(end);
        std::replace(root.begin(), root.end(), L'/', L'\\');
        return;
    }
    root = full.substr(0, 2);
    rest = full.substr(2);
}

// The folders of `rest` with . and .. worked out, joined by backslashes; a
// last name loses the dots and spaces that Windows drops at its end.
std::wstring Normalized(const std::wstring& rest)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) {
            end = rest.size();
        }
        const std::wstring part = rest.substr(start, end - start);
        if (part == L"..") {
            // At the root there is nothing left to drop, so .. stays there, as in ordinary Windows
            // paths.
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (!parts.empty()) {
        std::wstring& last = parts.back();
        while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) {
            last.pop_back();
        }
    }
    std::wstring joined;
    for (const std::wstring& part : parts) {
        joined += L'\\' + part;
    }
    return joined.empty() ? L"\\" : joined;
}

bool IsNetworkError(DWORD error)
{
    switch (error) {
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_REM_NOT_LIST:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_BAD_DEV_TYPE:
        return true;
    default:
        return false;
    }
}

// Whether `path` is on a network share (\\server\share\...) that does not
// answer: some systems say only that the path is not found.
bool IsUnreachableShare(const std::string& path)
{
    const std::wstring wide = Wide(path);
    if (wide.size() < 3 || !IsSeparator(wide[0]) || !IsSeparator(wide[1]) || wide[2] == L'?' || wide[2] == L'.') {
        return false;
    }
    std::wstring root;
    std::wstring rest;
    SplitRoot(wide, root, rest);
    // Asks for the share's own root, so a file missing from a share that answers is not blamed on
    // the network. The call can change the thread's last error, so callers must save theirs first.
    return ::GetFileAttributesW((root + L'\\').c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::wstring ExtendedPath(const std::string& path)
{
    return ExtendedPath(Wide(path));
}

// Paths already prefixed come back untouched, . and .. included. FactsAt relies on a device name
// coming back unchanged too: that is how it recognises one that cannot be opened.
std::wstring ExtendedPath(const std::wstring& wide)
{
    if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
        return wide;
    }
    // Only a bare name can mean a device: "nul" is left to Windows, while ".\nul" gets the prefix
    // and names an ordinary file.
    const bool hasFolder = wide.find_first_of(L"\\/") != std::wstring::npos || (wide.size() >= 2 && wide[1] == L':');
    if (!hasFolder && IsDeviceName(wide)) {
        return wide;
    }
    // The full path spelled out here: GetFullPathNameW would turn a last
    // name such as nul.wav into the device. It takes the current folder
    // (of the drive named, for C:name) and the root of \name.
    std::wstring full;
    if (wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1])) {
        full = wide;
    } else if (wide.size() >= 3 && wide[1] == L':' && IsSeparator(wide[2])) {
        full = wide;
    } else if (wide.size() >= 2 && wide[1] == L':') {
        full = FullPathOf(wide.substr(0, 2)) + L'\\' + wide.substr(2);
    } else if (IsSeparator(wide[0])) {
        full = FullPathOf(L"\\") + wide.substr(1);
    } else {
        // In a drive's root this doubles the backslash (C:\\a.wav); Normalized drops the empty
        // part.
        full = FullPathOf(L".") + L'\\' + wide;
    }
    if (full.size() < 2) {
        return wide;
    }
    std::wstring root;
    std::wstring rest;
    SplitRoot(full, root, rest);
    const std::wstring folders = Normalized(rest);
    // C: and \a.wav give \\?\C:\a.wav; a share needs UNC in place of its two backslashes, so
    // \\srv\pub gives \\?\UNC\srv\pub\a.wav.
    return root.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + root.substr(2) + folders : L"\\\\?\\" + root + folders;
}

// True for CON and CONOUT$, in either case and with an extension, but not for CONIN$, which is for
// input, nor for a name with a folder or a colon.
bool IsConsoleName(const std::string& path)
{
    const std::wstring wide = Wide(path);
    if (wide.find_first_of(L"\\/:") != std::wstring::npos || !IsDeviceName(wide)) {
        return false;
    }
    std::wstring stem = wide.substr(0, wide.find(L'.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    return stem.starts_with(L"CON") && !stem.starts_with(L"CONIN");
}

std::string NameProblem(const std::string& path, bool reading)
{
    const std::wstring wide = Wide(path);
    // After the \\?\ or \\.\ of a path given so, and a drive's colon.
    std::size_t from = wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\") ? 4 : 0;
    // The drive's colon is the only one allowed: in C:\a:b the second is still refused below.
    if (wide.size() >= from + 2 && wide[from + 1] == L':') {
        from += 2;
    }
    const std::wstring_view name = std::wstring_view(wide).substr(from);
    // Must come before the general test, which also matches * and ? and would advise renaming a
    // file that does not exist.
    if (reading && name.find_first_of(L"*?") != std::wstring_view::npos) {
        return "there is no file of that name: * and ? make a wildcard, which Windows leaves to each program "
               "and this one does not take; to convert every sound in a folder, use --batch FOLDER "
               "(--batch . for the folder you are in)";
    }
    if (name.find_first_of(L"<>|\"?*:") != std::wstring_view::npos ||
        std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < L' '; })) {
        return std::string("a name on Windows cannot hold any of < > : \" | ? * (nor a control character); ") +
               (reading ? "rename the file" : "choose another name");
    }
    return {};
}

std::string AccessProblem(const std::string& path, DWORD error)
{
    // The share is probed only when the code itself does not settle the matter. A sharing
    // violation skips the probe, since a server that reports one has answered.
    if (IsNetworkError(error) || (error != ERROR_SHARING_VIOLATION && IsUnreachableShare(path))) {
        return "the network folder cannot be reached: check the computer's and the share's names, that the "
               "computer is on and on the network, and that you may use the share";
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return "another program has it open and lets no other program read it; close it there (or wait until "
               "that program is done with it), then try again";
    }
    return {};
}

}  // namespace tonvelk
