#include "ConverterProgram.h"
#include "input/LibraryMessages.h"
#include "output/SignalCleanup.h"
#include "output/StandardStreams.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // First: until then any open() may land on a closed standard descriptor.
    tonvelk::GuardStandardDescriptors();
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, tonvelk::ProgramMessages());
}
