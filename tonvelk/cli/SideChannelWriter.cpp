#include "cli/SideChannelWriter.h"

#include "common/SoundLevels.h"
#include "contract/SideChannel.h"
#include "system/Files.h"
#include "system/InheritedChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tonvelk {
namespace {

using namespace std::chrono_literals;

constexpr auto kLineEvery = 100ms;

}  // namespace

int SideChannelDescriptor()
{
    const char* value = std::getenv(side::kVariable);
    if (value == nullptr) {
        return -1;
    }
    return InheritedChannelDescriptor(value);
}

SideChannelWriter::SideChannelWriter(int fd) : fd_(fd)
{
    if (fd_ >= 0) {
        MakeChannelNonBlocking(fd_);
    }
}

void SideChannelWriter::Progress(double done, Clock::time_point now)
{
    latest_ = std::max(latest_, std::min(done, 1.0));
    if (fd_ < 0 || latest_ <= 0.0) {
        return;
    }
    if (told_ < 0.0) {
        owed_ = !Line(side::Format(side::Progress{0.0}));
        told_ = 0.0;
        nextLine_ = now + kLineEvery;
    }
    if (latest_ > told_ && (latest_ == 1.0 || now >= nextLine_ || owed_)) {
        owed_ = !Line(side::Format(side::Progress{latest_}));
        if (!owed_) {
            told_ = latest_;
        }
        nextLine_ = now + kLineEvery;
    }
}

void SideChannelWriter::Warning(const std::string& text)
{
    Line(side::Format(side::Warning{text}));
}

void SideChannelWriter::Report(std::uint64_t samples, std::uint64_t bytes, std::optional<double> signalToNoiseDb)
{
    // The length to the nearest millisecond, in integers: no rounding up to "1.1000".
    const std::uint64_t milliseconds = (samples * 1000 + kDeviceRate / 2) / kDeviceRate;
    Line(side::Format(side::Report{milliseconds, bytes, signalToNoiseDb}));
}

bool SideChannelWriter::Line(const std::string& line)
{
    if (fd_ < 0 || !SendUnsent()) {
        return false;
    }
    unsent_ = line + "\n";
    const std::size_t whole = unsent_.size();
    if (SendUnsent()) {
        return true;
    }
    // A pipe takes a line this short whole or not at all; a socket may take
    // part of it, and then the rest goes before the next line.
    if (unsent_.size() == whole) {
        unsent_.clear();  // dropped
        return false;
    }
    return fd_ >= 0;
}

// Writes what is left of the last line; true when nothing is.
bool SideChannelWriter::SendUnsent()
{
    while (fd_ >= 0 && !unsent_.empty()) {
        const std::ptrdiff_t wrote =
            WriteSome(fd_, std::span(reinterpret_cast<const std::uint8_t*>(unsent_.data()), unsent_.size()));
        if (wrote > 0) {
            unsent_.erase(0, static_cast<std::size_t>(wrote));
        } else if (wrote == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            return false;  // full: no waiting for the reader
        } else {
            fd_ = -1;  // the reader went away; the conversion goes on
        }
    }
    return fd_ >= 0;
}

}  // namespace tonvelk
