#pragma once

#include <string>

namespace tonvelk {

// Refuses, before any work, an existing output that the final rename could
// not replace or that the user may not replace: one they may not write
// (its mode or owner; as cp refuses it), another user's file in a sticky
// folder, an immutable or append-only file, and a file something is mounted
// on. `name` is the output's name in the folder open as `folderFd`, `path`
// its name in messages. Nothing there is fine. Throws ConversionError with
// status 4.
void RefuseWhatTheRenameWouldRefuse(int folderFd, const std::string& name, const std::string& path);

}  // namespace tonvelk
