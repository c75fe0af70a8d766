#pragma once

#include <cstddef>

namespace tonvelk {

// Makes every signal that would end the program remove the temporary output
// files first (and SIGTSTP clear the progress line before the stop): SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
// SIGUSR2, SIGXCPU and SIGXFSZ, and the faults SIGSEGV, SIGBUS, SIGFPE and
// SIGABRT. The program then still ends by that signal, as it would have
// without the handler (a shell shows 128 + its number), and a handler that was
// there before (a sanitizer's) still runs. Two exceptions: a signal ignored at
// start (as under nohup) stays ignored; and SIGPIPE or SIGXFSZ raised by the
// converter's own write (a reader that went away, a file-size limit) is left
// to make that write fail, so it is reported like any write error (status 4).
// SIGKILL cannot be caught: see AtomicOutputFile.h for what it leaves.
// On Windows, which has no such signals, Ctrl+C, Ctrl+Break and a closed
// console clear the progress line and end the program (status 0xC000013A);
// the temporary files need no help there (see AtomicOutputFile.h).
// Call once at start-up.
void RemoveTemporaryFileOnSignals();

// The most temporary files the handlers keep track of at once (one per
// conversion under way): on Linux a fixed table a handler can read
// (system/linux/TemporaryFiles.h); on Windows the system deletes them.
constexpr int kMaxTemporaryFiles = 64;

// A line of `width` characters on the terminal `fd` (a progress line) that
// the handlers overwrite with spaces before the program ends, so that the
// shell's prompt does not follow it; -1 for none. Any thread may set it.
// A stop (SIGTSTP, Ctrl+Z) clears it too, before the shell says "Stopped";
// LineToRedraw() then tells, once, that the program was continued and the
// line should be drawn again.
void SetLineToClearOnSignals(int fd, std::size_t width);
bool LineToRedraw();

// Blocks the signals above on this thread for its lifetime, so that creating
// or removing the temporary file and telling the handlers about it happen as
// one step. One inside another is fine.
class SignalsBlocked {
public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

// One step that makes or names a temporary file and registers it, on any
// thread: the signals blocked for its lifetime (see SignalsBlocked), and a
// gate that closes at the first signal that ends the program. A handler
// waits for every step under way to finish before it removes the registered
// files, and from then on no step is Allowed(), so no file is made or named
// that the handler could miss while the other threads run on.
class TemporaryFileStep {
public:
    TemporaryFileStep();
    ~TemporaryFileStep();
    TemporaryFileStep(const TemporaryFileStep&) = delete;
    TemporaryFileStep& operator=(const TemporaryFileStep&) = delete;

    // False once the program is ending: make or name nothing.
    bool Allowed() const { return allowed_; }

private:
    SignalsBlocked blocked_;
    bool allowed_;
};

}  // namespace tonvelk
