#include "ConverterProgram.h"
#include "input/LibraryMessages.h"
#include "output/SignalCleanup.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, std::cerr);
}
