#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tonvelk::fixtures {

// The converter under test, as built by CMake.
inline const char* ConverterPath()
{
    return TONVELK_EXE;
}

struct RunOptions {
    std::string workingDirectory;  // empty: inherit
    std::optional<unsigned long long> fileSizeLimit;  // RLIMIT_FSIZE in bytes
    bool asUnprivilegedUser = false;  // run as nobody (only when root)
    std::vector<int> ignoredSignals;  // ignored at start, as under nohup
    bool closeStandardOutput = false;  // started with descriptor 1 closed (>&-)
    std::string standardOutputPath;  // not empty: standard output goes there, not captured
    std::optional<unsigned long long> addressSpaceLimit;  // RLIMIT_AS in bytes (ulimit -v)
    std::vector<std::string> environment;  // NAME=VALUE, set for the child
    int standardInput = -1;  // the child's standard input instead of /dev/null (a pipe)
    int standardOutput = -1;  // the child's standard output instead of a capture (a pipe)
    int standardError = -1;  // the child's standard error instead of a capture (a terminal, a pipe)
    int descriptor3 = -1;  // handed to the child as its descriptor 3
    // A process group of its own, as a shell's job: one whose stop signals
    // work wherever the tests run (a group whose parents are all outside its
    // session, as under some CI runners, has SIGTSTP discarded).
    bool ownProcessGroup = false;
};

struct RunResult {
    int exitStatus = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
    // What the benchmarks measure: wall time from start to end, CPU time
    // (user and system) and peak resident memory.
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Starts `program` (a path, or a name looked up in PATH) with `arguments` (no
// shell), stdin from /dev/null, and waits for it.
RunResult Run(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options = {});

inline RunResult RunConverter(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
    return Run(ConverterPath(), arguments, options);
}

// A started child whose end the test waits for itself.
struct Child {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};
Child Start(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options = {});
RunResult Wait(Child child);

// When running as root, permission bits do not stop us, so permission tests
// run the converter as "nobody". Empty when that works (or is not needed);
// otherwise why the permission tests cannot run here.
std::string WhyPermissionsCannotBeTested();

// Whether `name` is an executable in one of PATH's folders.
bool OnPath(const std::string& name);

}  // namespace tonvelk::fixtures
