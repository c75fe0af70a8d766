/*
 * Forks and execs a child program, waits for it, and turns its resource usage into wall time, peak
 * memory and exit status; a separate lookup walks PATH for an executable.
 */
#include "Measure.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvelk::bench {

Measurement Measure(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& standardOutput)
{
    // The pointers borrow the strings' own storage, so program and arguments must stay unchanged
    // until the exec.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // If exec fails, _exit ends the child with 127 without flushing stdio buffers copied from the
    // parent.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(standardOutput.empty() ? null
                                      : ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
               1);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // wait4 reports this child alone; getrusage's RUSAGE_CHILDREN would keep the largest peak of
    // earlier runs.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // ru_maxrss is in KiB on Linux.
    return {elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH gives an empty stream, so the result is false.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tonvelk::bench
