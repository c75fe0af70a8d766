#pragma once

#include "common/OutputFile.h"

#include <memory>
#include <string>

namespace tonvelk {

struct FileIdentity;

// What the conversion asks of its output beyond writing it.
struct OutputRules {
    // Binary data may go to a terminal, where it garbles the screen.
    bool toTerminal = false;
    // Not empty: an existing file is never replaced, also one that appears
    // while the conversion runs (see AtomicOutputFile); why, after "and ".
    std::string neverReplace;
};

// Opens `path` for the output of a conversion of `input`, so that every
// problem with it shows before any audio is read: "-" is standard output;
// an existing FIFO, character device or socket, and a symbolic link to one
// or to the converter's own standard output or error, is written into; a
// folder, a block device, an empty name, the input itself, a name too long,
// a folder that is missing or cannot be written in, an existing file the
// rename would not or may not replace (see ReplaceChecks.h), a link in a
// system folder that leads to no stream (/dev/stdin from a file), the
// pipe, socket or file standard input reads from (by whatever name), a
// terminal unless `rules` allow it, and standard output closed at start-up
// are refused. Anything else gets a new file, renamed over `path` when complete (a symbolic link to
// a regular file, to a folder or to nothing is replaced, not followed).
// Throws ConversionError with status 4.
std::unique_ptr<OutputFile> OpenOutputFile(const std::string& path, const FileIdentity& input,
                                           const OutputRules& rules = {});

}  // namespace tonvelk
