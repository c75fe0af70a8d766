#include "cli/ConverterProgram.h"
#include "cli/SideChannelWriter.h"
#include "cli/ProgressLine.h"
#include "input/LibraryMessages.h"
#include "output/SignalCleanup.h"
#include "output/StandardStreams.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    // First: until then any open() may land on a closed standard descriptor.
    tonvelk::GuardStandardDescriptors();
    // The side channel before anything else is opened: see
    // SideChannelDescriptor.
    tonvelk::ProgressOutputs progress;
    progress.channel = tonvelk::SideChannelDescriptor();
    progress.terminal = tonvelk::TerminalDescriptor(STDERR_FILENO);
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, tonvelk::ProgramMessages(), progress);
}
