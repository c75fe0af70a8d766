/*
 * Writes and reads the side channel's lines, one value to one line and back. Format puts a kind
 * word before the figures or text; Parse takes that word off and lets it choose how the rest is
 * read. The helpers that read figures return empty instead of throwing, and one bad figure refuses
 * the whole line.
 */
#include "contract/SideChannel.h"

#include "contract/Printable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tonvelk::side {
namespace {

constexpr std::string_view kProgress = "progress";
constexpr std::string_view kWarning = "warning";
constexpr std::string_view kReport = "report";
constexpr std::string_view kSilent = "silent";

// "0", "0.4231", "1".
std::string Share(double done)
{
    if (done >= 1.0) {
        return "1";
    }
    const int tenThousandths = static_cast<int>(std::floor(std::max(done, 0.0) * 10000.0));
    // Without this, trimming the zeros of "0.0000" below would leave "0.".
    if (tenThousandths == 0) {
        return "0";
    }
    char text[16];
    std::snprintf(text, sizeof text, "0.%04d", tenThousandths);
    std::string share = text;
    share.erase(share.find_last_not_of('0') + 1);
    return share;
}

// The next word of `text`, taken off it.
std::string_view Word(std::string_view& text)
{
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // With no blank left, npos + 1 would wrap to 0 and hand back the whole text again, so the rest
    // is emptied here.
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    return word;
}

template <typename Number> std::optional<Number> Whole(std::string_view text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops quietly at the first character that does not fit, so "12x" is refused only
    // by comparing the end.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// "3.250" (or "3", "3.25") in milliseconds.
std::optional<std::uint64_t> Milliseconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::optional<std::uint64_t> seconds = Whole<std::uint64_t>(text.substr(0, point));
    if (!seconds) {
        return std::nullopt;
    }
    std::uint64_t milliseconds = *seconds * 1000;
    if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        // Whole also proves that the decimals are all digits, which the sum below relies on.
        if (decimals.empty() || decimals.size() > 3 || !Whole<std::uint64_t>(decimals)) {
            return std::nullopt;
        }
        // The first decimal counts hundreds: "3.25" gives 3000 + 2 * 100 + 5 * 10 = 3250.
        std::uint64_t scale = 100;
        for (const char digit : decimals) {
            milliseconds += static_cast<std::uint64_t>(digit - '0') * scale;
            scale /= 10;
        }
    }
    return milliseconds;
}

std::optional<Line> ParseReport(std::string_view rest)
{
    // Each Word call shortens `rest`, so these must run in the order of the line's fields.
    const std::optional<std::uint64_t> milliseconds = Milliseconds(Word(rest));
    const std::optional<std::uint64_t> bytes = Whole<std::uint64_t>(Word(rest));
    const std::string_view ratio = Word(rest);
    if (!milliseconds || !bytes || !rest.empty()) {
        return std::nullopt;
    }
    if (ratio == kSilent) {
        return Report{*milliseconds, *bytes, std::nullopt};
    }
    const std::optional<double> decibels = Whole<double>(ratio);
    if (!decibels) {
        return std::nullopt;
    }
    return Report{*milliseconds, *bytes, decibels};
}

}  // namespace

std::string Format(const Progress& progress)
{
    return std::string(kProgress) + " " + Share(progress.share);
}

std::string Format(const Warning& warning)
{
    // Parse does not undo these escapes: a line end comes back as the four characters \x0a.
    return std::string(kWarning) + " " + Printable(warning.text);
}

std::string Format(const Report& report)
{
    char text[96];
    // The padding to three digits keeps the value: 3005 ms is "3.005", not "3.5".
    std::snprintf(text, sizeof text, " %llu.%03llu %llu ", static_cast<unsigned long long>(report.milliseconds / 1000),
                  static_cast<unsigned long long>(report.milliseconds % 1000),
                  static_cast<unsigned long long>(report.bytes));
    std::string line = std::string(kReport) + text;
    if (report.signalToNoiseDb) {
        std::snprintf(text, sizeof text, "%.1f", *report.signalToNoiseDb);
        line += text;
    } else {
        line += kSilent;
    }
    return line;
}

std::optional<Line> Parse(std::string_view text)
{
    const std::string_view kind = Word(text);
    if (kind == kProgress) {
        const std::optional<double> share = Whole<double>(text);
        // from_chars accepts "nan", which fails both comparisons; asking for a share below 0 or
        // above 1 instead would let it through.
        if (!share || !(*share >= 0.0 && *share <= 1.0)) {
            return std::nullopt;
        }
        return Progress{*share};
    }
    if (kind == kWarning) {
        // The text is taken whole, since it may hold blanks itself.
        return Warning{std::string(text)};
    }
    if (kind == kReport) {
        return ParseReport(text);
    }
    return std::nullopt;
}

}  // namespace tonvelk::side
