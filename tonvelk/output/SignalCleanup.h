#pragma once

#include <csignal>
#include <string>

namespace tonvelk {

// Makes every signal that would end the program remove the temporary output
// file first: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU and SIGXFSZ, and the faults SIGSEGV, SIGBUS, SIGFPE and
// SIGABRT. The program then still ends by that signal, as it would have
// without the handler (a shell shows 128 + its number), and a handler that was
// there before (a sanitizer's) still runs. Two exceptions: a signal ignored at
// start (as under nohup) stays ignored; and SIGPIPE or SIGXFSZ raised by the
// converter's own write (a reader that went away, a file-size limit) is left
// to make that write fail, so it is reported like any write error (status 4).
// Call once at start-up.
void RemoveTemporaryFileOnSignals();

// The temporary file the handlers remove: one at a time. Both are called with
// the signals blocked (see SignalsBlocked), so a handler never sees half a path.
void SetTemporaryFileForSignals(const std::string& path);
void ClearTemporaryFileForSignals();

// Blocks the signals above for its lifetime, so that creating
// or removing the temporary file and telling the handlers about it happen as
// one step.
class SignalsBlocked {
public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace tonvelk
