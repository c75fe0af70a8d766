#pragma once

#include <string>

namespace tonvelk {

// The table of temporary files the signal handlers remove (see
// SignalCleanup.h): up to kMaxTemporaryFiles at once, from any threads (one
// per conversion). Each is a name inside the folder open as `folderFd`, which
// must stay open until it is forgotten. RegisterTemporaryFile returns the
// file's slot, or -1 when the table is full or the name too long (that file
// is then left by a signal). Call both with the signals blocked (see
// SignalsBlocked), so that making or removing the file and telling the
// handlers about it happen as one step on this thread; a handler on another
// thread only reads a slot once it is complete.
int RegisterTemporaryFile(int folderFd, const std::string& name);
void ForgetTemporaryFile(int slot);

}  // namespace tonvelk
