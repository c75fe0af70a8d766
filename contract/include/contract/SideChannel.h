#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The side channel through which a program that starts the converter (the
// window) hears how a conversion goes, without a change to the command line
// or to what the converter writes on standard output and standard error: an
// inherited descriptor, named in the environment as TONVELK_PROGRESS_FD=N
// (N >= 3), that takes one line of text at a time:
//   progress F               the share of the work done, 0 to 1 ("0.4231")
//   warning TEXT             a warning of a successful run, as on standard
//                            error after "tonvelk.exe: INPUT: "
//   report SECONDS BYTES SNR what came out, after a successful run
//                            ("3.250 26000 27.4", or "silent" for SNR)
// A reader ignores lines of other kinds, so a newer converter can say more.
namespace tonvelk::side {

inline constexpr char kVariable[] = "TONVELK_PROGRESS_FD";
// The descriptor the window hands the channel on.
inline constexpr int kDescriptor = 3;

struct Progress {
    double share = 0.0;  // 0 to 1
    bool operator==(const Progress&) const = default;
};

struct Warning {
    std::string text;
    bool operator==(const Warning&) const = default;
};

struct Report {
    std::uint64_t milliseconds = 0;  // the sound's length
    std::uint64_t bytes = 0;
    std::optional<double> signalToNoiseDb;  // empty when there is no signal
    bool operator==(const Report&) const = default;
};

using Line = std::variant<Progress, Warning, Report>;

// Each kind's line, without its line end. A share is written with at most
// four decimals, rounded down, so that only the end says 1; a warning is
// made printable, so it stays one line.
std::string Format(const Progress& progress);
std::string Format(const Warning& warning);
std::string Format(const Report& report);

// The line `text` (without its line end) holds; empty for a line of another
// kind or with figures that do not read.
std::optional<Line> Parse(std::string_view text);

}  // namespace tonvelk::side
