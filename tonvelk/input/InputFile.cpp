#include "input/InputFile.h"

#include "common/ConversionError.h"
#include "system/Files.h"
#include "system/StandardInput.h"

#include <algorithm>
#include <cerrno>

namespace tonvelk {
namespace {

const char* KindOfFile(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return "a directory";
    case FileKind::Fifo:
        return "a FIFO";
    case FileKind::CharacterDevice:
    case FileKind::BlockDevice:
        return "a device";
    case FileKind::Socket:
        return "a socket";
    default:
        return "not a plain file";
    }
}

// Whether `path` is a name of the pipe or socket standard input reads
// from: /dev/stdin, /proc/self/fd/0, a link to them. Told before opening,
// since a socket cannot be opened by its name.
bool NamesStandardInput(const std::string& path)
{
    FileFacts named;
    return path == kStandardInputName || (FactsAt(path, true, named) && IsStandardInputPipe(named));
}

}  // namespace

InputFile::InputFile(const std::string& path)
{
    fd_ = NamesStandardInput(path) ? OpenStandardInput(&fromStream_) : OpenForReading(path);
    if (fd_ < 0) {
        ThrowInputSystemError(errno);
    }
    FileFacts info;
    if (!FactsOf(fd_, info)) {
        const int error = errno;
        CloseDescriptor(fd_);
        ThrowInputSystemError(error);
    }
    if (info.kind != FileKind::Regular) {
        CloseDescriptor(fd_);
        // A folder given alone is most likely meant as its files.
        const char* hint = info.kind == FileKind::Folder ? "; to convert the files in a folder, use --batch" : "";
        throw ConversionError(ExitStatus::InputUnreadable,
                              std::string("is not a regular file (") + KindOfFile(info.kind) + ")" + hint);
    }
    WillReadSequentially(fd_);
    size_ = info.size;
    identity_ = info.identity;
}

InputFile::~InputFile()
{
    CloseDescriptor(fd_);
}

std::size_t InputFile::Read(std::span<std::uint8_t> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const std::ptrdiff_t got = ReadSome(fd_, into.subspan(filled));
        if (got < 0) {
            ThrowInputSystemError(errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The readers trust the size the file had when it was opened; ending
    // before it would cut the audio short without a word.
    if (filled < into.size() && Position() < size_) {
        ThrowInputShrank();
    }
    return filled;
}

void InputFile::Skip(std::uint64_t count)
{
    if (SeekTo(fd_, static_cast<std::int64_t>(count), true) < 0) {
        ThrowInputSystemError(errno);
    }
}

void InputFile::Seek(std::uint64_t offset)
{
    if (SeekTo(fd_, static_cast<std::int64_t>(std::min(offset, size_))) < 0) {
        ThrowInputSystemError(errno);
    }
}

std::uint64_t InputFile::Position() const
{
    const std::int64_t position = SeekTo(fd_, 0, true);
    if (position < 0) {
        ThrowInputSystemError(errno);
    }
    return static_cast<std::uint64_t>(position);
}

}  // namespace tonvelk
