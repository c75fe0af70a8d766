#include "ConverterProgram.h"
#include "ProgressChannel.h"
#include "ProgressLine.h"
#include "input/LibraryMessages.h"
#include "system/SignalCleanup.h"
#include "system/StandardStreams.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    // First: until then any open() may land on a closed standard descriptor.
    tonvelk::GuardStandardDescriptors();
    // The side channel before anything else is opened: see
    // ProgressChannelDescriptor.
    tonvelk::ProgressOutputs progress;
    progress.channel = tonvelk::ProgressChannelDescriptor();
    progress.terminal = tonvelk::TerminalDescriptor(STDERR_FILENO);
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, tonvelk::ProgramMessages(), progress);
}
