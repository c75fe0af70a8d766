#include "output/OpenOutputFile.h"

#include "common/ConversionError.h"
#include "system/FileIdentity.h"
#include "system/AtomicOutputFile.h"
#include "output/OutputStream.h"
#include "system/Files.h"
#include "system/StandardInput.h"
#include "system/StandardStreams.h"
#include "system/Terminal.h"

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

// The pipe, socket or file standard input reads from, under any name: the
// output would land in what is being read, or replace it.
void RefuseStandardInput(const std::string& path, const FileFacts& target)
{
    if (!IsStandardInput(target)) {
        return;
    }
    const char* kind = target.kind == FileKind::Fifo ? "pipe" : target.kind == FileKind::Socket ? "socket" : "file";
    Refuse("cannot write " + path + ": it is the same " + kind + " as standard input, which the output would " +
           (target.kind == FileKind::Regular ? "replace" : "be written into") + "; name another OUTPUT");
}

// Binary data garbles a terminal, as gzip and others know.
std::unique_ptr<OutputStream> RefuseTerminal(std::unique_ptr<OutputStream> stream, const std::string& name,
                                             const OutputRules& rules)
{
    if (!rules.toTerminal && IsTerminal(stream->Descriptor())) {
        Refuse("cannot write " + name +
               ": it is a terminal, which binary data would garble; redirect it to a "
               "file or a pipe, or add --force");
    }
    return stream;
}

std::unique_ptr<OutputFile> OpenStandardOutput(const FileIdentity& input, const std::string& path, int fd,
                                               const OutputRules& rules)
{
    if (fd == kStandardOutput) {
        RefuseClosedStandardOutput();
    }
    const std::string name = fd == kStandardOutput ? "standard output" : "standard error";
    auto stream = std::make_unique<OutputStream>(fd, name);
    RefuseSameFile(input, path, stream->Target());
    return RefuseTerminal(std::move(stream), name, rules);
}

}  // namespace

std::unique_ptr<OutputFile> OpenOutputFile(const std::string& path, const FileIdentity& input, const OutputRules& rules)
{
    if (path == "-") {
        return OpenStandardOutput(input, path, kStandardOutput, rules);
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
            return std::make_unique<AtomicOutputFile>(path, rules.neverReplace);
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
    // The file itself, or the pipe or socket a link leads to and the
    // output would be written into (a link to a file is replaced instead).
    RefuseStandardInput(path, there);
    if (target.kind == FileKind::Fifo || target.kind == FileKind::Socket) {
        RefuseStandardInput(path, target);
    }
    if (link) {
        if (const int fd = StandardStreamAt(target); fd >= 0) {
            return OpenStandardOutput(input, path, fd, rules);
        }
    }
    if (target.IsStream()) {
        return RefuseTerminal(std::make_unique<OutputStream>(path, target.kind), path, rules);
    }
    if (link && IsInSystemFolder(FolderOf(path))) {
        Refuse("cannot write " + path +
               ": it is a link in a system folder that leads to no stream, and such a "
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
    return std::make_unique<AtomicOutputFile>(path, rules.neverReplace);
}

}  // namespace tonvelk
