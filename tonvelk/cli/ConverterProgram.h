#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace tonvelk {

// Where the program tells how far its work is, both found by main at
// start-up; -1 for none.
struct ProgressOutputs {
    int terminal = -1;  // standard error's terminal (TerminalDescriptor)
    int channel = -1;  // the side channel (SideChannelDescriptor)
};

// Runs tonvelk.exe for the arguments after the program name and returns the
// exit status. Results go to `out`; warnings and the one-line failure message
// go to `err`.
int RunConverterProgram(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                        const ProgressOutputs& progress = {});

}  // namespace tonvelk
