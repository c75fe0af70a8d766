#pragma once

#include <string>
#include <vector>

namespace tonvelk::bench {

struct Measurement {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;  // exit status, -1 when it did not exit normally
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments`, its
// standard input and output on /dev/null (its output in the file
// `standardOutput` when one is named), and measures its wall time and peak
// resident memory.
Measurement Measure(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& standardOutput = {});

// Whether `name` is an executable in one of PATH's folders.
bool OnPath(const std::string& name);

}  // namespace tonvelk::bench
