/*
 * Remembers which standard descriptors were closed at start, and compares open files with standard
 * output and error by identity, not by name. GuardStandardDescriptors must run first: until then
 * gClosedAtStart is all false, so each descriptor counts as open.
 */
#include "system/StandardStreams.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/StandardDescriptor.h"

#include <array>

namespace tonvelk {
namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

std::array<bool, 3> gClosedAtStart{};

}  // namespace

void GuardStandardDescriptors()
{
    // Goes upward because open() hands out the lowest free number: with 0 already held, a
    // placeholder for 1 can land on 1.
    for (int fd = 0; fd <= kStandardError; ++fd) {
        gClosedAtStart[static_cast<std::size_t>(fd)] = !GuardStandardDescriptor(fd);
    }
}

bool StandardOutputClosed()
{
    return gClosedAtStart[kStandardOutput];
}

void RefuseClosedStandardOutput()
{
    if (StandardOutputClosed()) {
        throw ConversionError(ExitStatus::OutputFailed, "standard output is closed");
    }
}

bool IsStandardOutput(const std::string& path)
{
    FileFacts output;
    FileFacts named;
    return !StandardOutputClosed() && FactsOf(kStandardOutput, output) && FactsAt(path, true, named) &&
           output.identity.IsSameFileAs(named.identity);
}

// On Windows a pipe has no identity: only files on a disk compare there (the
// side channel, an inherited pipe, is never a standard handle itself; see
// InheritedChannelDescriptor).
int StandardStreamOf(int fd)
{
    FileFacts file;
    if (!FactsOf(fd, file)) {
        return -1;
    }
    // Output comes first, so when both streams lead to one file (2>&1) the answer is 1. A stream
    // closed at start is skipped, since its number may hold only a placeholder.
    for (const int stream : {kStandardOutput, kStandardError}) {
        FileFacts standard;
        if (!gClosedAtStart[static_cast<std::size_t>(stream)] && FactsOf(stream, standard) &&
            standard.identity.IsSameFileAs(file.identity)) {
            return stream;
        }
    }
    return -1;
}

bool IsSameFile(int fd, const std::string& path)
{
    FileFacts file;
    FileFacts named;
    return FactsOf(fd, file) && FactsAt(path, true, named) && file.identity.IsSameFileAs(named.identity);
}

}  // namespace tonvelk
