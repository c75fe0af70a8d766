/*
 * Draws random temporary names and retries while the caller's attempt reports them taken.
 */
#include "system/TemporaryName.h"

#include <random>

namespace tonvelk {

std::string RandomTemporaryName(std::string_view letters)
{
    // One per thread, so concurrent calls share no generator state.
    thread_local std::mt19937 random{std::random_device{}()};
    // Both bounds are inclusive: 62 letters give 0 to 61. The letters must not be empty, or size()
    // - 1 wraps around.
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name = ".tonvelk-";
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(random)];
    }
    return name;
}

bool TryTemporaryNames(std::string_view letters, const std::function<NameAttempt(const std::string& name)>& attempt)
{
    // Names enough that only a folder full of our own would run out.
    constexpr int kNameAttempts = 100;
    for (int i = 0; i < kNameAttempts; ++i) {
        switch (attempt(RandomTemporaryName(letters))) {
        case NameAttempt::Made:
            return true;
        case NameAttempt::Failed:
            return false;
        case NameAttempt::Taken:
            // Leaves only the switch: the loop goes on to another name.
            break;
        }
    }
    return false;
}

}  // namespace tonvelk
