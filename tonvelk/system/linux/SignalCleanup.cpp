#include "system/SignalCleanup.h"
#include "system/linux/TemporaryFiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tonvelk {
namespace {

// Signals sent to end the program, by a user, a shell or a resource limit.
constexpr std::array<int, 10> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
// Signals a fault raises: the handler does no more than unlink the file.
constexpr std::array<int, 4> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// A signal handler may only touch plain memory and lock-free atomics and call
// async-signal-safe functions, so each temporary file lives in a fixed slot.
// A slot is Free, then Filling while one thread writes it, then Ready; the
// handler reads only Ready slots.
enum SlotState : int { kFree, kFilling, kReady };

struct TemporaryFile {
    std::atomic<int> state{kFree};
    int folderFd = -1;
    std::array<char, NAME_MAX + 1> name{};
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<TemporaryFile, kMaxTemporaryFiles> gTemporaryFiles;

// The gate of TemporaryFileStep: closed by the first handler, and the number
// of steps under way, which the handler waits to see at 0. Both sequentially
// consistent: a step either counts itself before the gate closes, and is
// waited for, or sees it closed.
std::atomic<bool> gEnding{false};
std::atomic<int> gStepsUnderWay{0};
static_assert(std::atomic<bool>::is_always_lock_free);

// Until every step under way on another thread is done (a few system calls):
// nanosleep is safe in a handler.
void WaitForStepsUnderWay()
{
    gEnding.store(true);
    const timespec pause{0, 100000};
    while (gStepsUnderWay.load() != 0) {
        ::nanosleep(&pause, nullptr);
    }
}

// The line to clear: its terminal and width, each read alone by a handler,
// and a row of spaces to clear it with (two more than the line, for the
// "^C" a terminal echoes after it).
std::atomic<int> gLineFd{-1};
std::atomic<std::size_t> gLineWidth{0};
constexpr auto kSpaces = [] {
    std::array<char, 512> spaces{};
    spaces.fill(' ');
    return spaces;
}();

void ClearLine()
{
    const int fd = gLineFd.load();
    const std::size_t width = std::min(gLineWidth.load() + 2, kSpaces.size() - 2);
    if (fd < 0 || width == 2) {
        return;
    }
    std::array<char, kSpaces.size()> text = kSpaces;
    text[0] = '\r';
    text[width + 1] = '\r';
    [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), width + 2);
}
std::array<struct sigaction, NSIG> gPrevious{};

// Set when the program goes on after a stop.
std::atomic<bool> gContinued{false};

// Ctrl+Z: the line cleared, then stopped as by default; the handler returns
// once the program is continued (SIGCONT).
extern "C" void ClearLineAndStop(int signal)
{
    const int savedErrno = errno;
    ClearLine();
    struct sigaction stop { };
    stop.sa_handler = SIG_DFL;
    struct sigaction mine { };
    ::sigaction(signal, &stop, &mine);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    ::sigaction(signal, &mine, nullptr);
    gContinued.store(true);
    errno = savedErrno;
}

// SIGPIPE and SIGXFSZ from the kernel, because of our own write, carry our
// own process id; from kill(), another's.
bool RaisedByOwnWrite(int signal, const siginfo_t* info)
{
    return (signal == SIGPIPE || signal == SIGXFSZ) && info != nullptr && info->si_code == SI_USER &&
           info->si_pid == ::getpid();
}

extern "C" void RemoveTemporaryAndEnd(int signal, siginfo_t* info, void*)
{
    if (RaisedByOwnWrite(signal, info)) {
        return;  // the write returns EPIPE or EFBIG
    }
    WaitForStepsUnderWay();
    for (TemporaryFile& file : gTemporaryFiles) {
        if (file.state.load() == kReady) {
            ::unlinkat(file.folderFd, file.name.data(), 0);
        }
    }
    ClearLine();
    // Hand the signal back to what would have handled it: the default ends
    // the program by this signal (with a core dump where that is its default),
    // so the parent sees why it stopped. The signal is blocked until this
    // handler returns; a fault that is raised again on return ends it too.
    ::sigaction(signal, &gPrevious[static_cast<std::size_t>(signal)], nullptr);
    ::raise(signal);
}

void Install(int signal, const struct sigaction& action)
{
    struct sigaction current { };
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;  // ignored at start (nohup): stays ignored
    }
    gPrevious[static_cast<std::size_t>(signal)] = current;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void RemoveTemporaryFileOnSignals()
{
    struct sigaction action { };
    action.sa_sigaction = RemoveTemporaryAndEnd;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // One handler at a time: a second signal waits until the first has
    // removed the file.
    sigemptyset(&action.sa_mask);
    for (int s : kEndingSignals) {
        sigaddset(&action.sa_mask, s);
    }
    for (int s : kEndingSignals) {
        Install(s, action);
    }
    for (int s : kFaultSignals) {
        Install(s, action);
    }
    struct sigaction stop { };
    stop.sa_handler = ClearLineAndStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    Install(SIGTSTP, stop);
}

int RegisterTemporaryFile(int folderFd, const std::string& name)
{
    if (name.size() >= TemporaryFile{}.name.size()) {
        return -1;
    }
    for (std::size_t slot = 0; slot < gTemporaryFiles.size(); ++slot) {
        TemporaryFile& file = gTemporaryFiles[slot];
        int expected = kFree;
        if (file.state.compare_exchange_strong(expected, kFilling)) {
            file.folderFd = folderFd;
            std::memcpy(file.name.data(), name.c_str(), name.size() + 1);
            file.state.store(kReady);
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void ForgetTemporaryFile(int slot)
{
    if (slot >= 0 && slot < kMaxTemporaryFiles) {
        gTemporaryFiles[static_cast<std::size_t>(slot)].state.store(kFree);
    }
}

void SetLineToClearOnSignals(int fd, std::size_t width)
{
    gLineWidth.store(width);
    gLineFd.store(fd);
}

bool LineToRedraw()
{
    return gContinued.exchange(false);
}

namespace {

// The mask before the outermost SignalsBlocked of this thread.
thread_local int tBlockedDepth = 0;
thread_local sigset_t tPreviousMask;

}  // namespace

SignalsBlocked::SignalsBlocked()
{
    if (tBlockedDepth++ > 0) {
        return;
    }
    // The faults too: one sent by kill() in between would leave the file.
    // A real fault in these few lines would end the program all the same.
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) {
        sigaddset(&set, s);
    }
    for (int s : kFaultSignals) {
        sigaddset(&set, s);
    }
    pthread_sigmask(SIG_BLOCK, &set, &tPreviousMask);
}

SignalsBlocked::~SignalsBlocked()
{
    if (--tBlockedDepth == 0) {
        pthread_sigmask(SIG_SETMASK, &tPreviousMask, nullptr);
    }
}

TemporaryFileStep::TemporaryFileStep()
{
    gStepsUnderWay.fetch_add(1);
    allowed_ = !gEnding.load();
}

TemporaryFileStep::~TemporaryFileStep()
{
    gStepsUnderWay.fetch_sub(1);
}

}  // namespace tonvelk
