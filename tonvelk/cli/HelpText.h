#pragma once

#include <string>

namespace tonvelk {

// The text --help prints: usage, options, what goes in and what comes out,
// exit statuses.
std::string HelpText();

// "tonvelk.exe [OPTION...] INPUT OUTPUT", or with `batch` the --batch form:
// the help's usage and the one a wrong command line is pointed to.
std::string UsageLine(bool batch);

}  // namespace tonvelk
