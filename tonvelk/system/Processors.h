#pragma once

namespace tonvelk {

// How many processors this process may run on (its affinity), at least 1:
// the default number of files a batch converts at once.
unsigned AvailableProcessors();

}  // namespace tonvelk
