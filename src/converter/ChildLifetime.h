#pragma once

#include <sys/types.h>

// Ties a converter's life to the window program's: called in the child
// between fork and exec (only async-signal-safe calls), it has the system
// send the child SIGTERM when the window program ends in any way, a signal,
// a lost display or a crash included, so the converter removes its
// temporary file and writes nothing. `parent` is the window program's
// process id, taken before the fork: a parent already gone by then ends the
// child at once.
void EndWithParent(pid_t parent);
