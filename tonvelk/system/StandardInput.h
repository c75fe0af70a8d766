#pragma once

#include "system/Files.h"

namespace tonvelk {

// The name of standard input as INPUT.
inline constexpr const char* kStandardInputName = "-";

// A descriptor to read standard input from as the readers read a file: with
// a fixed size, and seekable, since they check what a header claims against
// the size and read some formats back and forth, and --trim, --normalize and
// --loudness read it twice. A regular file redirected in (< FILE) at its
// start is read as it is; anything else (a pipe, a socket, a file part-read)
// is first copied from where it stands to its end into an unnamed temporary
// file in the system's temporary folder ($TMPDIR or /tmp; on Windows its
// temporary folder, the file deleted on close), which goes away with the
// descriptor. Memory stays flat: it is copied block by block.
// Close-on-exec. `fromStream`, when given, is set to whether it came from a
// stream (a pipe, a socket, a device), whose writer could not go back to
// fill in the sizes a header left unknown. Throws ConversionError with
// status 1 when standard input is closed or a terminal, cannot be read or
// not copied.
int OpenStandardInput(bool* fromStream = nullptr);

// Whether `file` is the pipe or socket standard input reads from, found by
// a name for it such as /dev/stdin or a link to it (Windows has no such
// names: never). Such a name is read as "-" is: a socket cannot be opened
// by its name at all.
bool IsStandardInputPipe(const FileFacts& file);

// Whether `file` is the very pipe, socket or file standard input reads
// from (a device such as /dev/null is not: it holds nothing to lose), so
// that an output there would be written into the input, or replace it.
// On Windows only a file has an identity to compare.
bool IsStandardInput(const FileFacts& file);

}  // namespace tonvelk
