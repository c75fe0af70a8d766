#pragma once

// What the Windows implementations share: names as Windows spells them, and
// its errors as errno values, so that messages read as on every system.

#include <string>
#include <windows.h>

namespace tonvelk {

// UTF-8 to UTF-16 and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const wchar_t* text);

// Sets errno from a Windows error code (GetLastError()).
void SetErrnoFrom(DWORD error);

// The handle behind a descriptor, or nullptr.
HANDLE HandleOf(int fd);

}  // namespace tonvelk
