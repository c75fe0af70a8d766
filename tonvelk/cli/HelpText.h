#pragma once

#include <string>

namespace tonvelk {

// The text --help prints: usage, options, what goes in and what comes out,
// exit statuses.
std::string HelpText();

}  // namespace tonvelk
