#include "AtomicOutputFile.h"
#include "CommandLine.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Past a file-size limit, write() should fail with EFBIG and be reported
    // like a full disk instead of killing the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    tonvelk::AtomicOutputFile::RemoveTemporaryOnSignals();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunCommandLine(arguments, std::cout, std::cerr);
}
