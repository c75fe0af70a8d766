#pragma once

#include <string_view>

namespace tonvelk {

// The side channel a parent hands down: `value` is what its environment
// variable says. On Linux an inherited descriptor's number (3 or more); on
// Windows the value of an inherited pipe handle. Returns a descriptor to
// write into, kept from any program this one starts, or -1 when the value
// names nothing open.
int InheritedChannelDescriptor(std::string_view value);

// Makes writes to the channel `fd` return at once when it is full, taking
// nothing (WriteSome gives 0, or -1 with EAGAIN), instead of waiting for
// its reader.
void MakeChannelNonBlocking(int fd);

}  // namespace tonvelk
