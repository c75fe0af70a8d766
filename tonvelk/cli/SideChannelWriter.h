#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tonvelk {

// The converter's end of the side channel (contract/SideChannel.h).

// The descriptor the side channel's variable names, made close-on-exec; -1
// when the variable is not set, not a number of 3 or more, or names no open
// descriptor. Called at start-up, before the program opens
// anything itself: a descriptor opened later could otherwise take a number
// that was free.
int SideChannelDescriptor();

// Writes the side channel's lines to a descriptor, one write() a line, and
// never waits for its reader: a line that does not fit (a pipe nobody reads
// is full) is dropped, except that the latest share of the work is written
// as soon as there is room again, so a slow reader misses only intermediate
// shares. A write that fails otherwise (the reader went away) ends the
// channel quietly: it never changes how the conversion ends. Used on one
// thread.
class SideChannelWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Makes `fd` non-blocking: only once the program has made sure it is
    // not standard output's or error's file, whose other users it would
    // surprise.
    explicit SideChannelWriter(int fd);

    // The work is `done` (0 to 1) at `now`. "progress 0" comes with the
    // first share past 0 (so not for a run that fails its checks), then at
    // most ten lines a second, never a smaller share than before, and
    // always "progress 1".
    void Progress(double done, Clock::time_point now = Clock::now());
    void Warning(const std::string& text);
    // `signalToNoiseDb` empty when there is no signal.
    void Report(std::uint64_t samples, std::uint64_t bytes, std::optional<double> signalToNoiseDb);

private:
    // Whether the whole line went out (or is on its way, see unsent_).
    bool Line(const std::string& line);
    bool SendUnsent();

    int fd_;
    std::string unsent_;  // the rest of a line a stream took only part of
    bool owed_ = false;  // a progress line was dropped: the next one goes at once
    double latest_ = 0.0;  // the most done so far
    double told_ = -1.0;  // the most written, -1 before the first line
    Clock::time_point nextLine_{};
};

}  // namespace tonvelk
