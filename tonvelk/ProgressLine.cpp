#include "ProgressLine.h"

#include "common/ConversionError.h"
#include "output/OutputFile.h"
#include "system/SignalCleanup.h"
#include "system/Terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tonvelk {
namespace {

using namespace std::chrono_literals;

// Long enough that a quick conversion shows nothing; short enough that the
// line is up within a second of the start, even when a block of samples
// takes a quarter of a second.
constexpr auto kQuietStart = 750ms;
constexpr auto kRedrawEvery = 250ms;

// `time` in whole seconds, rounded down or, for what is left, up: "0:00 left"
// would read as done.
std::string Clock(std::chrono::steady_clock::duration time, bool roundUp = false)
{
    const long long seconds = roundUp ? std::chrono::ceil<std::chrono::seconds>(time).count()
                                      : std::chrono::floor<std::chrono::seconds>(time).count();
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

}  // namespace

std::string ProgressText(std::string_view prefix, double done, std::chrono::steady_clock::duration spent)
{
    done = std::clamp(done, 0.0, 1.0);
    // Rounded down: 100% only once it is all done.
    std::string text = std::string(prefix) + std::to_string(static_cast<int>(std::floor(done * 100.0))) + "%, " +
                       Clock(spent) + " spent";
    // Too early a guess swings wildly.
    if (done >= 0.01) {
        const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(spent * ((1.0 - done) / done));
        text += ", " + Clock(left, true) + " left";
    }
    return text;
}

ProgressLine::ProgressLine(int terminal, Clock::time_point start)
    : terminal_(terminal), start_(start), nextDraw_(start + kQuietStart), columns_(TerminalColumns(terminal))
{
}

ProgressLine::~ProgressLine()
{
    Erase();
}

void ProgressLine::Show(double done, Clock::time_point now, std::string_view prefix)
{
    if (terminal_ < 0 || now < nextDraw_) {
        return;
    }
    nextDraw_ = now + kRedrawEvery;
    std::string text = ProgressText(prefix, done, now - start_);
    // A line that wraps could not be redrawn in place.
    if (columns_ > 1 && text.size() > columns_ - 1) {
        text.resize(columns_ - 1);
    }
    // Spaces over what is longer than the new text.
    const std::size_t width = std::max(text.size(), shown_);
    SetLineToClearOnSignals(terminal_, width);
    Write("\r" + text + std::string(width - text.size(), ' '));
    shown_ = text.size();
}

void ProgressLine::Erase()
{
    if (shown_ > 0) {
        // Spaces work on every terminal, unlike an escape sequence.
        Write("\r" + std::string(shown_, ' ') + "\r");
        shown_ = 0;
        SetLineToClearOnSignals(-1, 0);
    }
}

void ProgressLine::Write(const std::string& text)
{
    // Best effort: a terminal that went away costs the line, nothing else.
    try {
        WriteAll(terminal_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), "the terminal");
    } catch (const ConversionError&) {
        terminal_ = -1;
        shown_ = 0;
        SetLineToClearOnSignals(-1, 0);
    }
}

}  // namespace tonvelk
