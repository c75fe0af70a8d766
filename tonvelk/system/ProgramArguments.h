#pragma once

#include <string>
#include <vector>

namespace tonvelk {

// The program's arguments after its name, as UTF-8 where the system has
// another idea of text (Windows hands main() the ANSI code page, which
// cannot spell most names; these come from the wide command line).
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

}  // namespace tonvelk
