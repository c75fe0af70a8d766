#pragma once

// Pipes between a test and the converter by which the test, not the
// machine's speed, decides how far the converter's work has got: events and
// lower bounds, never a guess at how long a conversion takes.

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace tonvelk::fixtures {

// The converter's standard input: `bytes` fed through a pipe that stays open
// for `hold` after the converter has taken them in. The converter copies
// standard input to its end before its conversion starts, so its work starts
// no sooner than `hold` after its own start, however fast the machine (a
// progress line, due after a fixed quiet start, is due by then). The
// converter reads from ReadEnd(), made its standard input; CloseReadEnd()
// once it is started.
class HeldInput {
public:
    HeldInput(std::string bytes, std::chrono::milliseconds hold);
    ~HeldInput();
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    int ReadEnd() const { return fds_[0]; }
    void CloseReadEnd();

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

// The converter's standard output (OUTPUT "-"), a pipe the test reads only
// once it lets the converter go on: the converter cannot end before all it
// writes has been read, so it is still at work whatever the test does in
// between. The pipe takes 64 KiB (16 seconds of sound) before its writer
// waits. WriteEnd() is made the converter's standard output;
// CloseWriteEnd() once it is started.
class HeldOutput {
public:
    HeldOutput();
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    int WriteEnd() const { return fds_[1]; }
    void CloseWriteEnd();
    // From now on reads to the end, `piece` bytes at a time with `pause`
    // after each: the rest of the work takes at least that long.
    void Release(std::size_t piece = 65536, std::chrono::milliseconds pause = {});
    // Releases, and returns all read once the converter has closed it.
    std::string Read();

private:
    int fds_[2] = {-1, -1};
    bool released_ = false;
    std::string read_;
    std::thread reader_;
};

}  // namespace tonvelk::fixtures
