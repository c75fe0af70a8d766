// Measures how long a window program takes from being started until its
// first window is mapped on the X display, and its peak memory until then,
// against a yardstick program, in turns, and prints both and their ratio.
// Run it on a display of its own (tests/e2e/with-xvfb), with no window
// manager: then the program's window is mapped as a child of the root window.
// Usage: startup-benchmark PROGRAM YARDSTICK [RUNS]
#include <X11/Xlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    long peakKiB;
};

// Starts the program, waits for its first window to be mapped, ends it and
// returns the time to the mapping and its peak resident memory. Nothing when
// it did not map a window within 30 s.
std::optional<Sample> MeasureOnce(Display* display, const char* program)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop events from earlier runs

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return std::nullopt;

    std::optional<double> mapped;
    const int fd = ConnectionNumber(display);
    while (!mapped) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        if (mapped)
            break;
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited > 30)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval tick{0, 100000};
        select(fd + 1, &readable, nullptr, nullptr, &tick);
    }

    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!mapped)
        return std::nullopt;
    return Sample{*mapped, usage.ru_maxrss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: %s PROGRAM YARDSTICK [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup-benchmark: cannot open the X display\n");
        return 1;
    }

    const char* programs[2] = {argv[1], argv[2]};
    std::vector<double> times[2], memory[2];
    // One warm-up run each fills the file cache, so neither pays for it.
    for (const char* program : programs)
        MeasureOnce(display, program);
    // In turns, so a slower spell of the machine hits both alike.
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            const std::optional<Sample> sample = MeasureOnce(display, programs[which]);
            if (!sample) {
                std::fprintf(stderr, "startup-benchmark: %s showed no window\n", programs[which]);
                return 1;
            }
            times[which].push_back(sample->milliseconds);
            memory[which].push_back(static_cast<double>(sample->peakKiB) / 1024);
        }
    }
    XCloseDisplay(display);

    const double programTime = Median(times[0]), yardstickTime = Median(times[1]);
    const double programMemory = Median(memory[0]), yardstickMemory = Median(memory[1]);
    std::printf("start-up until the window is mapped, median of %d runs\n", runs);
    std::printf("  %-40s %8.1f ms  peak %6.1f MiB\n", programs[0], programTime, programMemory);
    std::printf("  %-40s %8.1f ms  peak %6.1f MiB\n", programs[1], yardstickTime, yardstickMemory);
    std::printf("  ratio %.2f (goal at most 1.25), memory %+.1f MiB (goal at most +8)\n", programTime / yardstickTime,
                programMemory - yardstickMemory);
    return 0;
}
