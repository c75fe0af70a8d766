#pragma once

#include "system/Terminal.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tonvelk {

// "42%, 0:12 spent, 0:17 left", after `prefix`: the share of the work done
// and the time spent and, when it can be told (TimeLeft), the time likely left at the
// pace so far. Times as M:SS, or H:MM:SS from an hour up.
std::string ProgressText(std::string_view prefix, double done, std::chrono::steady_clock::duration spent);

// One line on a terminal that tells how far long work is, redrawn in place
// at the terminal's width as it is at each redraw. Nothing shows for work
// done within three quarters of a second, then at most four redraws a second,
// and at once when continued after a stop (Ctrl+Z clears the line). Erase() clears it before anything else is written to
// the terminal; the destructor erases it too, and so does a signal that
// ends the program (see SetLineToClearOnSignals). Used on one thread.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // On `terminal` (see TerminalDescriptor; -1 draws nothing), for work
    // that started at `start`. Does not take the descriptor over.
    explicit ProgressLine(int terminal, Clock::time_point start = Clock::now());
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The work is `done` (0 to 1) at `now`; redraws when it is time to.
    // `prefix` goes before the figures ("3 of 12 files, ").
    void Show(double done, Clock::time_point now = Clock::now(), std::string_view prefix = {});
    void Erase();

private:
    void Write(const std::string& text);
    // How many characters fit on the line as the terminal is now.
    std::size_t Fits() const;
    // Clears what was drawn when the terminal has narrowed below it since,
    // and returns true; false when it still fits on one row.
    bool ClearWrapped();

    int terminal_;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
    std::size_t shown_ = 0;  // characters on the line now
    std::size_t written_ = 0;  // characters written on it, the spaces after them included
};

}  // namespace tonvelk
