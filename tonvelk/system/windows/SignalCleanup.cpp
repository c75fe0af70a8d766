#include "system/SignalCleanup.h"

#include "system/windows/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <io.h>
#include <mutex>

namespace tonvelk {
namespace {

// Windows has no signals to catch a kill with, and needs none: every
// temporary file is marked for deletion while it is written (see
// AtomicOutputFile), so the system removes it when the process ends, however
// it ends. What is left to do on Ctrl+C, Ctrl+Break or a closed console
// window is to clear the progress line; the handler runs on a thread of its
// own, so a mutex stands in for the blocked signals of other systems.
std::recursive_mutex gCleanupMutex;

std::atomic<int> gLineFd{-1};
std::atomic<std::size_t> gLineWidth{0};

// Set once the program is ending: no step makes or names a file after it.
std::atomic<bool> gEnding{false};

// The exit status of a program ended by Ctrl+C.
constexpr UINT kControlCExit = 0xC000013A;

void ClearLine()
{
    const int fd = gLineFd.load();
    const std::size_t width = std::min<std::size_t>(gLineWidth.load() + 2, 510);
    if (fd < 0 || width == 2) {
        return;
    }
    std::array<char, 512> text{};
    text.fill(' ');
    text[0] = '\r';
    text[width + 1] = '\r';
    ::_write(fd, text.data(), static_cast<unsigned>(width + 2));
}

BOOL WINAPI EndOnControl(DWORD)
{
    // Waits for a temporary file being committed to be done with it.
    gEnding.store(true);
    gCleanupMutex.lock();
    ClearLine();
    ::ExitProcess(kControlCExit);
}

}  // namespace

void RemoveTemporaryFileOnSignals()
{
    ::SetConsoleCtrlHandler(EndOnControl, TRUE);
}

void SetLineToClearOnSignals(int fd, std::size_t width)
{
    gLineWidth.store(width);
    gLineFd.store(fd);
}

SignalsBlocked::SignalsBlocked()
{
    gCleanupMutex.lock();
}

SignalsBlocked::~SignalsBlocked()
{
    gCleanupMutex.unlock();
}

// A console program is not stopped and continued as a job is.
bool LineToRedraw()
{
    return false;
}

TemporaryFileStep::TemporaryFileStep() : allowed_(!gEnding.load())
{
}

TemporaryFileStep::~TemporaryFileStep() = default;

}  // namespace tonvelk
