/*
 * Runs a program in a forked child under chosen conditions and reports how it ended, what it
 * printed and what it used. Start makes the capture files, forks and notes them under the child's
 * pid; in the child, ExecChild turns the options into process state and replaces itself with the
 * program. Wait reaps that pid, then takes the captures out of the list, so it must run on the
 * thread that called Start. A setup step that stops the child gives exit status 125, a failed exec
 * 127.
 */
#include "RunProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tonvelk::fixtures {
namespace {

constexpr uid_t kNobody = 65534;

// Captured output lives in anonymous temporary files: no pipes to fill up and
// nothing left in the test's directory.
struct Capture {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
};

// Start adds an entry and Wait removes it. Each thread has its own list, so no lock is needed, but
// a child waited for on another thread finds no entry and comes back with empty output.
thread_local std::vector<std::pair<pid_t, Capture>> gCaptures;

std::string ReadAll(std::FILE* file)
{
    std::string text;
    // The child wrote through descriptors that share this file's offset, which therefore stands
    // after its last write.
    std::rewind(file);
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

bool DropPrivileges()
{
    // The order matters: once setuid has given up root, the groups could no longer be changed. The
    // first failure ends the chain.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options, const Capture& capture)
{
    // The converter must see default signal handling even if the test runner
    // was started with some signals ignored or blocked, except those the test
    // ignores on purpose. No core files from the tests that end it by SIGQUIT,
    // SIGSEGV and the like.
    for (int s = 1; s < NSIG; ++s) {
        std::signal(s, SIG_DFL);
    }
    // Comes after the reset above, which would undo it; an ignored signal stays ignored across
    // exec.
    for (int s : options.ignoredSignals) {
        std::signal(s, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.ownProcessGroup) {
        ::setpgid(0, 0);
    }
    const int in = options.standardInput >= 0 ? options.standardInput : ::open("/dev/null", O_RDONLY);
    const int output = options.standardOutput >= 0 ? options.standardOutput : fileno(capture.out);
    const int err = options.standardError >= 0 ? options.standardError : fileno(capture.err);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(err, 2) < 0) {
        ::_exit(125);
    }
    if (options.closeStandardOutput) {
        ::close(1);
    }
    if (!options.standardOutputPath.empty()) {
        // Without O_CREAT the target must already exist. It is opened before the directory change
        // and the switch to nobody, so a relative path counts from the inherited directory and the
        // caller's rights apply.
        const int out = ::open(options.standardOutputPath.c_str(), O_WRONLY);
        if (out < 0 || ::dup2(out, 1) < 0) {
            ::_exit(125);
        }
    }
    // dup2 onto itself would leave close-on-exec set.
    if (options.descriptor3 >= 0 &&
        (options.descriptor3 == 3 ? ::fcntl(3, F_SETFD, 0) : ::dup2(options.descriptor3, 3)) < 0) {
        ::_exit(125);
    }
    // putenv keeps the pointer rather than a copy; the strings last until exec. A PATH set here
    // also steers execvp's lookup.
    for (const std::string& variable : options.environment) {
        ::putenv(const_cast<char*>(variable.c_str()));
    }
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
        ::_exit(125);
    }
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(125);
        }
    }
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(125);
        }
    }
    if (options.asUnprivilegedUser && ::geteuid() == 0 && !DropPrivileges()) {
        ::_exit(125);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

Child Start(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options)
{
    Capture capture;
    if (capture.out == nullptr || capture.err == nullptr) {
        throw std::runtime_error("cannot create capture files");
    }
    // Read before the fork, so the measured time includes starting the process.
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ExecChild(program, arguments, options, capture);
    }
    gCaptures.emplace_back(pid, capture);
    return Child{pid, started};
}

// The clock stops when wait4 returns, so a caller that does other work before calling this has
// that time counted in `seconds` too. Of exitStatus and signal only the one that applies is set;
// the other keeps its default.
RunResult Wait(Child child)
{
    int status = 0;
    rusage usage{};
    while (::wait4(child.pid, &status, 0, &usage) < 0) {
        // Only an interruption is worth another try; any other error would
        // repeat for ever.
        if (errno != EINTR) {
            throw std::runtime_error(std::string("wait4 failed: ") + std::strerror(errno));
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - child.started;
    RunResult result;
    result.seconds = elapsed.count();
    // For example, 1 s and 250000 us give 1.25.
    const auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    result.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    for (auto it = gCaptures.begin(); it != gCaptures.end(); ++it) {
        if (it->first == child.pid) {
            result.out = ReadAll(it->second.out);
            result.err = ReadAll(it->second.err);
            gCaptures.erase(it);
            break;
        }
    }
    return result;
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options)
{
    return Wait(Start(program, arguments, options));
}

// Tries the switch in a forked child, because a process that has given up root cannot take it
// back. The child answers by exit status: 0 when nobody can run the converter, 1 when the switch
// failed, 2 when the converter is out of nobody's reach.
std::string WhyPermissionsCannotBeTested()
{
    if (::geteuid() != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::string("cannot start a process to check as user nobody: ") + std::strerror(errno);
    }
    if (pid == 0) {
        if (!DropPrivileges()) {
            ::_exit(1);
        }
        ::_exit(::access(ConverterPath(), X_OK) == 0 ? 0 : 2);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 1) {
        return "running as root and cannot switch to user nobody; root ignores permission bits";
    }
    if (WEXITSTATUS(status) == 2) {
        return std::string("running as root, and user nobody cannot run ") + ConverterPath() +
               "; root ignores permission bits";
    }
    return {};
}

// With PATH=/usr/bin:/bin, the name "sox" is tried as /usr/bin/sox, then /bin/sox. An unset PATH
// counts as empty and gives false.
bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tonvelk::fixtures
