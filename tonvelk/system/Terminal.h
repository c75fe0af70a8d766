#pragma once

#include <cstddef>

namespace tonvelk {

// A copy of `fd` for the progress line when it is a terminal (on Windows, a
// console), -1 otherwise (a file, a pipe, the null device). A copy, because
// the library-message silencer points standard error itself at the null
// device for moments; the line must still reach, and be erased on, the
// terminal. Kept from programs the converter might start.
int TerminalDescriptor(int fd);

// Whether `fd` is a terminal (on Windows, a console): where binary data
// would garble the screen.
bool IsTerminal(int fd);

// How many columns the terminal at `fd` has now (it may change at any
// time); 0 when it does not say.
std::size_t TerminalColumns(int fd);

// Whether this process may draw on `terminal`: false when the terminal is
// ours and another process group has it in the foreground (a run started
// with & from a shell), so background runs draw over no one's line. Where it
// cannot tell (a terminal that is not ours; Windows, whose consoles have no
// such groups), it may.
bool InTerminalForeground(int terminal);

}  // namespace tonvelk
