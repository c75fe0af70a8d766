// The time left that both programs show: at the pace since the first share
// seen, rounded up to whole seconds, and nothing while too little was seen.

#include "contract/TimeLeft.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace tonvelk {
namespace {

using namespace std::chrono_literals;

TEST(TimeLeft, GoesAtThePaceSinceTheFirstShareRoundedUpOnceEnoughWasSeen)
{
    const struct {
        double firstShare;
        double share;
        std::chrono::nanoseconds elapsed;
        std::optional<std::chrono::seconds> left;
    } cases[] = {
        {0.0, 0.5, 10s, 10s},
        {0.0, 0.3, 10s, 24s},  // 23.3, rounded up: "0:00 left" never shows before the end
        {0.5, 0.75, 10s, 10s},  // a quarter since the first share seen took the ten seconds
        {0.0, 1.0, 10s, 0s},
        {0.0, 0.25, 1s, 3s},  // a second of work is enough
        {0.0, 0.5, 999ms, std::nullopt},  // less is not
        {0.0, 0.009, 5s, std::nullopt},  // nor less than a percent of the work
        {0.5, 0.505, 5s, std::nullopt},  // counted from the first share seen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeLeft(c.firstShare, c.share, c.elapsed), c.left)
            << "from " << c.firstShare << " to " << c.share << " in " << c.elapsed.count() << " ns";
    }
}

}  // namespace
}  // namespace tonvelk
