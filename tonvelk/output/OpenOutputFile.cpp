#include "output/OpenOutputFile.h"

#include "common/ConversionError.h"
#include "system/FileIdentity.h"
#include "system/AtomicOutputFile.h"
#include "output/OutputStream.h"
#include "system/Files.h"
#include "system/StandardStreams.h"

#include <cerrno>
#include <cstring>

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& reason)
{
    throw ConversionError(ExitStatus::OutputFailed, reason);
}

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

void RefuseSameFile(const FileIdentity& input, const std::string& path, const FileFacts& output)
{
    if (input.IsSameFileAs(output.identity)) {
        Refuse("is the same file as the output " + path + "; it would be overwritten");
    }
}

// The converter's standard output or error, when `target` is one of them:
// /dev/stdout and /proc/self/fd/1 are symbolic links to it, whatever it is.
int StandardStreamAt(const FileFacts& target)
{
    for (const int fd : {kStandardOutput, kStandardError}) {
        FileFacts stream;
        if (FactsOf(fd, stream) && stream.identity.IsSameFileAs(target.identity)) {
            return fd;
        }
    }
    return -1;
}

std::unique_ptr<OutputFile> OpenStandardOutput(const FileIdentity& input, const std::string& path, int fd)
{
    if (fd == kStandardOutput) {
        RefuseClosedStandardOutput();
    }
    auto stream = std::make_unique<OutputStream>(fd, fd == kStandardOutput ? "standard output" : "standard error");
    RefuseSameFile(input, path, stream->Target());
    return stream;
}

}  // namespace

std::unique_ptr<OutputFile> OpenOutputFile(const std::string& path, const FileIdentity& input)
{
    if (path == "-") {
        return OpenStandardOutput(input, path, kStandardOutput);
    }
    if (path.empty()) {
        Refuse("cannot write the output: its name is empty");
    }
    FileFacts there;
    if (!FactsAt(path, false, there)) {
        const int error = errno;
        if (error == ENOENT) {
            // Nothing there yet; a missing folder shows when the temporary
            // file is made.
            return std::make_unique<AtomicOutputFile>(path);
        }
        if (error == ENAMETOOLONG) {
            ThrowOutputSystemError(path, error);
        }
        // No way into a folder on the way (not a folder, no permission).
        ThrowFolderError(FolderOf(path), error);
    }
    // The same file as the input: the link itself, where one is replaced.
    RefuseSameFile(input, path, there);

    FileFacts target = there;
    const bool link = there.kind == FileKind::Link;
    if (link && !FactsAt(path, true, target)) {
        target = there;  // a link to nothing is replaced
    }
    if (link) {
        if (const int fd = StandardStreamAt(target); fd >= 0) {
            return OpenStandardOutput(input, path, fd);
        }
    }
    if (target.IsStream()) {
        return std::make_unique<OutputStream>(path, target.kind);
    }
    if (link && IsInSystemFolder(FolderOf(path))) {
        Refuse("cannot write " + path + ": it is a link in a system folder that leads to no stream, and such a "
               "link is never replaced; name the file to write instead");
    }
    if (target.kind == FileKind::BlockDevice) {
        // Writing into a disk is too easy to do by a slip of the finger, and
        // replacing its node breaks the system.
        Refuse("cannot write " + path + ": it is a block device");
    }
    if (there.kind == FileKind::Folder) {
        Refuse("cannot write " + path + ": it is a folder");
    }
    return std::make_unique<AtomicOutputFile>(path);
}


}  // namespace tonvelk
