/*
 * Rebuilds the arguments as UTF-8 from the process's UTF-16 command line, leaving out the
 * program's name, and falls back on argv only when Windows cannot split that line.
 */
#include "system/ProgramArguments.h"

#include "system/windows/Text.h"

#include <shellapi.h>

namespace tonvelk {

std::vector<std::string> ProgramArguments(int argc, char* argv[])
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv + 1, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace tonvelk
