#include "cli/ProgressLine.h"

#include "common/ConversionError.h"
#include "contract/ClockText.h"
#include "contract/TimeLeft.h"
#include "system/Files.h"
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

}  // namespace

std::string ProgressText(std::string_view prefix, double done, std::chrono::steady_clock::duration spent)
{
    done = std::clamp(done, 0.0, 1.0);
    // Rounded down: 100% only once it is all done.
    std::string text = std::string(prefix) + std::to_string(static_cast<int>(std::floor(done * 100.0))) + "%, " +
                       ClockText(std::chrono::floor<std::chrono::seconds>(spent)) + " spent";
    if (const std::optional<std::chrono::seconds> left = TimeLeft(0.0, done, spent)) {
        text += ", " + ClockText(*left) + " left";
    }
    return text;
}

ProgressLine::ProgressLine(int terminal, Clock::time_point start)
    : terminal_(terminal), start_(start), nextDraw_(start + kQuietStart)
{
}

ProgressLine::~ProgressLine()
{
    Erase();
}

void ProgressLine::Show(double done, Clock::time_point now, std::string_view prefix)
{
    if (terminal_ < 0) {
        return;
    }
    // Continued after Ctrl+Z, which cleared the line: drawn again at once.
    const bool continued = LineToRedraw() && shown_ > 0;
    if (now < nextDraw_ && !continued) {
        return;
    }
    nextDraw_ = now + kRedrawEvery;
    if (!InTerminalForeground(terminal_)) {
        return;
    }
    std::string text = ProgressText(prefix, done, now - start_);
    // A line that wraps could not be redrawn in place: it stays within the
    // width of the terminal as it is now, one column short of it (a 1-column
    // terminal shows nothing).
    const std::size_t fits = Fits();
    text.resize(std::min(text.size(), fits));
    if (fits == 0) {
        Erase();
        return;
    }
    // Spaces over what is longer than the new text.
    const bool cleared = ClearWrapped();
    const std::size_t width = std::min(std::max(text.size(), cleared ? 0 : shown_), fits);
    SetLineToClearOnSignals(terminal_, width);
    Write("\r" + text + std::string(width - text.size(), ' '));
    shown_ = text.size();
    written_ = width;
}

void ProgressLine::Erase()
{
    if (shown_ > 0) {
        if (!ClearWrapped()) {
            // Spaces work on every terminal, unlike an escape sequence.
            std::string blank(1, '\r');  // appended, not "\r" + …: GCC 12 warns wrongly of overlap there
            blank.append(std::min(shown_, Fits()), ' ');
            Write(blank + '\r');
        }
        shown_ = 0;
        written_ = 0;
        SetLineToClearOnSignals(-1, 0);
    }
}

bool ProgressLine::ClearWrapped()
{
    const std::size_t columns = TerminalColumns(terminal_);
    if (columns == 0 || written_ < columns) {
        return false;
    }
    // Narrowed, a terminal wraps the line drawn onto as many rows as it now
    // takes, the cursor on the last: each is cleared, from there up, and the
    // cursor left at the start of the first.
    std::string clear = "\r\x1b[K";
    for (std::size_t rows = (written_ + columns - 1) / columns; rows > 1; --rows) {
        clear += "\x1b[A\r\x1b[K";
    }
    Write(clear);
    written_ = 0;
    return true;
}

std::size_t ProgressLine::Fits() const
{
    const std::size_t columns = TerminalColumns(terminal_);
    return columns == 0 ? std::string::npos : columns - 1;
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
