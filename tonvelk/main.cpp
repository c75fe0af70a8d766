#include "ConverterProgram.h"
#include "ProgressChannel.h"
#include "ProgressLine.h"
#include "input/LibraryMessages.h"
#include "output/SignalCleanup.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    // The channel before anything is opened, even the terminal's copy: see
    // ProgressChannelDescriptor.
    tonvelk::ProgressOutputs progress;
    progress.channel = tonvelk::ProgressChannelDescriptor();
    progress.terminal = tonvelk::TerminalDescriptor(STDERR_FILENO);
    tonvelk::RemoveTemporaryFileOnSignals();
    tonvelk::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, std::cerr, progress);
}
