#pragma once

#include <string>

namespace tonvelk {

// A standard descriptor (0, 1 or 2) that is closed when the program starts
// would be handed out by the next open(), and whatever the program opened
// next (the input, the output, /dev/null) would become its standard output
// or error without anyone noticing. Call first thing at start-up: each closed
// one is noted and held by a placeholder that cannot be read or written
// (an O_PATH descriptor), so a write to it fails instead of landing elsewhere.
void GuardStandardDescriptors();

// Whether standard output was closed when the program started.
bool StandardOutputClosed();

// Throws ConversionError with status 4, "standard output is closed", when it
// was; the output or the report would go nowhere.
void RefuseClosedStandardOutput();

// Whether `path` names the file standard output writes into, by whatever
// name (/dev/stdout, /proc/self/fd/1, a link to it, or the file's own name).
bool IsStandardOutput(const std::string& path);

// Whether the open descriptor `fd` writes into the same file as standard
// output or standard error (a copy of either, or the file opened anew);
// which one, STDOUT_FILENO or STDERR_FILENO, or -1.
int StandardStreamOf(int fd);

// Whether the open descriptor `fd` writes into the file `path` leads to.
bool IsSameFile(int fd, const std::string& path);

}  // namespace tonvelk
