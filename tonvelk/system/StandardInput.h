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
// Close-on-exec. Throws ConversionError with status 1 when standard input is
// closed or a terminal, cannot be read or not copied.
int OpenStandardInput();

// Whether `file` is the pipe or socket standard input reads from, opened by
// a name for it such as /dev/stdin (Windows has no such names: never).
bool IsStandardInputPipe(const FileFacts& file);

}  // namespace tonvelk
