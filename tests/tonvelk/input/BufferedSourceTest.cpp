// The buffer libsndfile reads through must hand out exactly the bytes of the
// source, whatever mix of seeks and small, large and straddling reads.

#include "input/BufferedSource.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tonvelk {
namespace {

TEST(BufferedSource, ReadsWhatTheSourceHoldsWhereverItSeeks)
{
    std::vector<std::uint8_t> data(400 * 1024 + 17);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    }
    MemorySource memory(data);
    BufferedSource buffered(memory);

    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> where(0, data.size() + 10);
    // Small reads, reads straddling the buffer's end, and reads larger than it.
    const std::size_t sizes[] = {1, 7, 4096, 100000, 131072, 300000};
    for (int step = 0; step < 300; ++step) {
        if (step % 3 == 0) {
            buffered.Seek(where(random));
        }
        const std::uint64_t at = buffered.Position();
        std::vector<std::uint8_t> got(sizes[static_cast<std::size_t>(step) % std::size(sizes)]);
        const std::size_t count = buffered.Read(got);
        const std::size_t expected = std::min<std::size_t>(got.size(), data.size() - static_cast<std::size_t>(at));
        ASSERT_EQ(count, expected) << "at " << at;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(count),
                               data.begin() + static_cast<std::ptrdiff_t>(at)))
            << "at " << at << ", " << got.size() << " bytes";
        ASSERT_EQ(buffered.Position(), at + count);
    }
}

}  // namespace
}  // namespace tonvelk
