/*
 * Reports an output that must not replace anything: the message names the path and ends with
 * neverReplace_, the caller's reason.
 */
#include "system/AtomicOutputFile.h"

#include "common/ConversionError.h"

namespace tonvelk {

// The same words on every system.
void AtomicOutputFile::ThrowAppeared() const
{
    throw ConversionError(ExitStatus::OutputFailed, "cannot write " + path_ +
                                                        ": a file of that name appeared while it was written, and " +
                                                        neverReplace_);
}

}  // namespace tonvelk
