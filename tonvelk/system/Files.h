#pragma once

#include "system/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tonvelk {

// The files the converter reads and writes, as descriptors (small numbers
// that stand for an open file on every system), and what a name stands for.
// Every call that fails returns -1 (or false) with errno set.

enum class FileKind { Regular, Folder, Link, Fifo, CharacterDevice, BlockDevice, Socket, Other };

struct FileFacts {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    FileIdentity identity;

    // A FIFO, a character device or a socket: written into as it is, never
    // replaced.
    bool IsStream() const
    {
        return kind == FileKind::Fifo || kind == FileKind::CharacterDevice || kind == FileKind::Socket;
    }
};

// What the open file `fd` is.
bool FactsOf(int fd, FileFacts& facts);
// What `path` names: a symbolic link itself, or with `followLink` what it
// leads to. errno ENOENT: nothing there.
bool FactsAt(const std::string& path, bool followLink, FileFacts& facts);

// Opens `path` for reading, kept from programs the converter might start and
// without waiting for a FIFO's writer.
int OpenForReading(const std::string& path);
// Opens the FIFO, device or socket (`kind`) at `path` for writing, neither
// creating nor truncating it: a FIFO waits here for its reader.
int OpenStreamForWriting(const std::string& path, FileKind kind);
// A hint that `fd` is read front to back.
void WillReadSequentially(int fd);

// What one call reads or writes: a count, 0 at the end of a file, or -1.
// Interrupted calls are retried.
std::ptrdiff_t ReadSome(int fd, std::span<std::uint8_t> into);
std::ptrdiff_t WriteSome(int fd, std::span<const std::uint8_t> bytes);
// Writes all of `bytes` to `fd`; a failure is "cannot write `name`: ...".
void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& name);

// Whether `folder` is one of the system's own, where a link such as
// /dev/stdin is the system's and is never replaced (on Linux /dev, /proc,
// /sys and folders on the file systems behind them; none on Windows).
bool IsInSystemFolder(const std::string& folder);
// Moves to `offset` from the start, or from where it is with `fromHere`;
// the new position.
std::int64_t SeekTo(int fd, std::int64_t offset, bool fromHere = false);
// Closes `fd`: 0, or -1 with errno. An interrupted close has still closed
// it (Linux frees the descriptor either way, so it is never retried): that
// is a success.
int CloseDescriptor(int fd);

// A copy of `fd`, kept from programs the converter might start.
int DuplicateDescriptor(int fd);
// Makes `target` write wherever `source` does.
int RedirectDescriptor(int source, int target);
// The system's null device (/dev/null, NUL), for writing.
int OpenNullDevice();

}  // namespace tonvelk
