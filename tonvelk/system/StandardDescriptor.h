#pragma once

namespace tonvelk {

// What each system does at start-up to the standard descriptor `fd` (0, 1
// or 2), in that order: whether it was open. A closed one is held by a
// placeholder where the system would hand its number out again; an open one
// is made to carry bytes as they are. For StandardStreams.cpp alone.
bool GuardStandardDescriptor(int fd);

}  // namespace tonvelk
