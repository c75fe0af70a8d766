// The side channel's lines, both ways: what the converter formats, the window
// parses back to the same figures. The one place their words are checked (the
// Windows converter's are compared with the Linux one's; the window's launch
// tests hand such lines, well and badly formed, to a stand-in converter).

#include "contract/SideChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvelk::side {
namespace {

TEST(SideChannel, EveryKindOfLineReadsBackAsItWasWritten)
{
    const struct {
        Line written;
        std::string text;
        Line read;  // what the text gives back: a share keeps four decimals, a warning is made printable
    } cases[] = {
        {Progress{0.0}, "progress 0", Progress{0.0}},
        {Progress{0.25}, "progress 0.25", Progress{0.25}},
        {Progress{0.99999}, "progress 0.9999", Progress{0.9999}},
        {Progress{1.0}, "progress 1", Progress{1.0}},
        {Warning{"the file claims 16000 samples"}, "warning the file claims 16000 samples",
         Warning{"the file claims 16000 samples"}},
        {Warning{"two\nlines"}, "warning two\\x0alines", Warning{"two\\x0alines"}},
        {Report{3250, 13000, 27.4}, "report 3.250 13000 27.4", Report{3250, 13000, 27.4}},
        {Report{1000, 4000, 10.0}, "report 1.000 4000 10.0", Report{1000, 4000, 10.0}},
        {Report{3725500, 1862750, std::nullopt}, "report 3725.500 1862750 silent",
         Report{3725500, 1862750, std::nullopt}},
    };
    for (const auto& c : cases) {
        const std::string text = std::visit([](const auto& line) { return Format(line); }, c.written);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(Parse(text), std::optional<Line>(c.read)) << text;
    }
}

TEST(SideChannel, LinesOfOtherKindsOrWithoutTheirFiguresGiveNothing)
{
    for (const char* text : {"", "news 1", "progress", "progress 7", "progress -0.5", "progress x", "report 1 2",
                             "report x 1 2", "report 1.2345 1 2", "report 1 2 3 4", "report 1 -2 3", "Progress 1"}) {
        EXPECT_EQ(Parse(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tonvelk::side
