#include "output/SignalCleanup.h"

#include <array>
#include <cstring>
#include <unistd.h>

namespace tonvelk {
namespace {

// Signals sent to end the program, by a user, a shell or a resource limit.
constexpr std::array<int, 10> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                                SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
// Signals a fault raises: the handler does no more than unlink the file.
constexpr std::array<int, 4> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// A signal handler may only touch plain memory and call async-signal-safe
// functions, so the path lives in a fixed buffer.
std::array<char, 4096> gTemporaryPath{};
volatile std::sig_atomic_t gHaveTemporary = 0;
std::array<struct sigaction, NSIG> gPrevious{};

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
    if (gHaveTemporary != 0) {
        ::unlink(gTemporaryPath.data());
        gHaveTemporary = 0;
    }
    // Hand the signal back to what would have handled it: the default ends
    // the program by this signal (with a core dump where that is its default),
    // so the parent sees why it stopped. The signal is blocked until this
    // handler returns; a fault that is raised again on return ends it too.
    ::sigaction(signal, &gPrevious[static_cast<std::size_t>(signal)], nullptr);
    ::raise(signal);
}

void Install(int signal, const struct sigaction& action)
{
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;  // ignored at start (nohup): stays ignored
    }
    gPrevious[static_cast<std::size_t>(signal)] = current;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void RemoveTemporaryFileOnSignals()
{
    struct sigaction action {};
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
}

void SetTemporaryFileForSignals(const std::string& path)
{
    gHaveTemporary = 0;
    if (path.size() < gTemporaryPath.size()) {
        std::memcpy(gTemporaryPath.data(), path.c_str(), path.size() + 1);
        gHaveTemporary = 1;
    }
}

void ClearTemporaryFileForSignals()
{
    gHaveTemporary = 0;
}

SignalsBlocked::SignalsBlocked()
{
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
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsBlocked::~SignalsBlocked()
{
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tonvelk
