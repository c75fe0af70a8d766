/*
 * Writes progress, warnings and a report as text lines to a descriptor named in the environment.
 * They all go through Line, which drops them while fd_ is negative, so callers need not check.
 * Progress only moves forward and is thinned to one line per 100 ms, except at the start and the
 * end.
 */
#include "ProgressChannel.h"

#include "codec/Adpcm.h"
#include "system/Files.h"
#include "system/InheritedChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tonvelk {
namespace {

using namespace std::chrono_literals;

constexpr auto kLineEvery = 100ms;

// "0", "0.4231", "1": at most four decimals, rounded down, so that only the
// end says 1.
std::string Share(double done)
{
    if (done >= 1.0) {
        return "1";
    }
    const int tenThousandths = static_cast<int>(std::floor(std::max(done, 0.0) * 10000.0));
    if (tenThousandths == 0) {
        return "0";
    }
    char text[16];
    std::snprintf(text, sizeof text, "0.%04d", tenThousandths);
    std::string share = text;
    // The value is not 0 here, so a nonzero digit stops the stripping: 5000 gives 0.5000, then
    // 0.5.
    share.erase(share.find_last_not_of('0') + 1);
    return share;
}

}  // namespace

int ProgressChannelDescriptor()
{
    const char* value = std::getenv("TONVELK_PROGRESS_FD");
    if (value == nullptr) {
        return -1;
    }
    return InheritedChannelDescriptor(value);
}

void ProgressChannel::Progress(double done, Clock::time_point now)
{
    // A smaller value than before is ignored, so the reader never sees progress go back.
    latest_ = std::max(latest_, std::min(done, 1.0));
    if (fd_ < 0 || latest_ <= 0.0) {
        return;
    }
    // A negative told_ means no progress line has gone out yet; the first share above 0 sends it.
    if (told_ < 0.0) {
        Line("progress 0");
        told_ = 0.0;
        nextLine_ = now + kLineEvery;
    }
    // The end skips the wait, and told_ keeps it from being sent twice.
    if (latest_ > told_ && (latest_ == 1.0 || now >= nextLine_)) {
        Line("progress " + Share(latest_));
        told_ = latest_;
        nextLine_ = now + kLineEvery;
    }
}

void ProgressChannel::Warning(const std::string& text)
{
    Line("warning " + text);
}

void ProgressChannel::Report(std::uint64_t samples, std::uint64_t bytes, std::optional<double> signalToNoiseDb)
{
    // The length to the nearest millisecond, in integers: no rounding up to "1.1000".
    const auto milliseconds =
        static_cast<unsigned long long>((samples * 1000 + kAdpcmSampleRate / 2) / kAdpcmSampleRate);
    char text[96];
    std::snprintf(text, sizeof text, "report %llu.%03llu %llu ", milliseconds / 1000, milliseconds % 1000,
                  static_cast<unsigned long long>(bytes));
    std::string line = text;
    if (signalToNoiseDb) {
        std::snprintf(text, sizeof text, "%.1f", *signalToNoiseDb);
        line += text;
    } else {
        line += "silent";
    }
    Line(line);
}

void ProgressChannel::Line(const std::string& line)
{
    if (fd_ < 0) {
        return;
    }
    const std::string whole = line + "\n";
    const std::ptrdiff_t wrote =
        WriteSome(fd_, std::span(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()));
    // A short write may leave half a line behind, so it too ends the channel, before another line
    // runs into it.
    if (wrote != static_cast<std::ptrdiff_t>(whole.size())) {
        fd_ = -1;  // the reader went away; the conversion goes on
    }
}

}  // namespace tonvelk
