/*
 * Copies the arguments after the program name; argc must be at least 1.
 */
#include "system/ProgramArguments.h"

namespace tonvelk {

std::vector<std::string> ProgramArguments(int argc, char* argv[])
{
    return {argv + 1, argv + argc};
}

}  // namespace tonvelk
