#include "cli/ConverterProgram.h"
#include "cli/SideChannelWriter.h"
#include "cli/ProgressLine.h"
#include "input/LibraryMessages.h"
#include "system/SignalCleanup.h"
#include "system/ProgramArguments.h"
#include "system/StandardStreams.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // First: until then any open() may land on a closed standard descriptor.
    tonvelk::GuardStandardDescriptors();
    // The side channel before anything else is opened: see
    // SideChannelDescriptor.
    tonvelk::ProgressOutputs progress;
    progress.channel = tonvelk::SideChannelDescriptor();
    progress.terminal = tonvelk::TerminalDescriptor(2);  // standard error
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments = tonvelk::ProgramArguments(argc, argv);
    return tonvelk::RunConverterProgram(arguments, std::cout, tonvelk::ProgramMessages(), progress);
}
