#include "AtomicOutputFile.h"
#include "ConverterProgram.h"
#include "SoundFileReader.h"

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
    tonvelk::SoundFileReader::SilenceLibraryMessages();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tonvelk::RunConverterProgram(arguments, std::cout, std::cerr);
}
