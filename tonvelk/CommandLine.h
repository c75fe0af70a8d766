#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace tonvelk {

// Runs the converter for the arguments after the program name and returns the
// exit status. Results go to `out`; warnings and the one-line failure message
// go to `err`.
int RunCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// The text --help prints.
std::string HelpText();

}  // namespace tonvelk
