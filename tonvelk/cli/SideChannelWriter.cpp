#include "cli/SideChannelWriter.h"

#include "common/SoundLevels.h"
#include "contract/SideChannel.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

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
    const std::string_view text(value);
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || fd < 3) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) {
        return -1;
    }
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    return fd;
}

void SideChannelWriter::Progress(double done, Clock::time_point now)
{
    latest_ = std::max(latest_, std::min(done, 1.0));
    if (fd_ < 0 || latest_ <= 0.0) {
        return;
    }
    if (told_ < 0.0) {
        Line(side::Format(side::Progress{0.0}));
        told_ = 0.0;
        nextLine_ = now + kLineEvery;
    }
    if (latest_ > told_ && (latest_ == 1.0 || now >= nextLine_)) {
        Line(side::Format(side::Progress{latest_}));
        told_ = latest_;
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

void SideChannelWriter::Line(const std::string& line)
{
    if (fd_ < 0) {
        return;
    }
    const std::string whole = line + "\n";
    ssize_t wrote = -1;
    do {
        wrote = ::write(fd_, whole.data(), whole.size());
    } while (wrote < 0 && errno == EINTR);
    if (wrote != static_cast<ssize_t>(whole.size())) {
        fd_ = -1;  // the reader went away; the conversion goes on
    }
}

}  // namespace tonvelk
