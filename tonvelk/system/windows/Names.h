#pragma once

// Paths as the Windows implementations hand them to the system, and the
// words for what Windows refuses in a name.

#include <string>
#include <windows.h>

namespace tonvelk {

// `path` (UTF-8) in the form every Windows call takes whatever its length:
// the full path behind \\?\ (\\?\UNC\ for \\server\share\...), which knows
// no 260-character limit and no device names. A device's name on its own
// (NUL, CON, com1.bin) stays that device, as in every Windows program, and
// so do paths already in the \\?\ or \\.\ form; a file of such a name inside
// a folder (walk\nul.wav) is that file.
std::wstring ExtendedPath(const std::string& path);
std::wstring ExtendedPath(const std::wstring& path);

// Whether `path` is the console's name (CON, CONOUT$, con.txt).
bool IsConsoleName(const std::string& path);

// What is wrong with `path` as a Windows name, in words a user acts on, or
// nothing: for an input (`reading`) a wildcard, which Windows leaves to the
// program and this one does not take (--batch FOLDER does what it would);
// a character no Windows name may hold.
std::string NameProblem(const std::string& path, bool reading);

// What a Windows error (GetLastError()) at `path` means in a user's words
// where the C library's words would blame the wrong thing, or nothing: a
// network folder that cannot be reached, an input another program holds.
std::string AccessProblem(const std::string& path, DWORD error);

}  // namespace tonvelk
