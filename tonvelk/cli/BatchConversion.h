#pragma once

#include "system/Processors.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tonvelk {

// One file of a batch: what it reads and what it writes.
struct BatchFile {
    std::string input;
    std::string output;
};

// Why each file may not be converted, empty for those that may: two that
// would write the same output, or one that would write over another's input
// while it may still be read, are both refused, whatever names lead there
// (links, bind mounts, two links to one FIFO); and with `report`, one whose
// output is the file standard output writes into.
std::vector<std::string> BatchClashes(std::span<const BatchFile> files, bool report = false);

// What the conversion of one file has to say: its status, the lines for
// standard error and for standard output.
struct FileLines {
    int status = 0;
    std::string err;
    std::string out;
};

struct BatchOutcome {
    int status = 0;  // the highest status among the files
    std::size_t failed = 0;
};

// Converts file `index`, telling how far it is (0 to 1) to `progress`.
using FileConversion = std::function<FileLines(std::size_t index, const std::function<void(double)>& progress)>;

// Runs `convert` for each of `files`, at most `jobs` at once, each on a
// thread of its own. On the calling thread, hands each file's lines to
// `print` in the order of `files`, whatever order they finish in, and
// `progress` the files done and the share of the whole work done (the
// files weighed by their size) a few times a second.
BatchOutcome RunBatch(std::span<const BatchFile> files, unsigned jobs, const FileConversion& convert,
                      const std::function<void(std::size_t index, const FileLines&)>& print,
                      const std::function<void(std::size_t filesDone, double done)>& progress);

}  // namespace tonvelk
