/*
 * Draws names from a generator seeded once per thread, so calls need no lock; `letters` must not
 * be empty.
 */
#include "system/TemporaryName.h"

#include <random>

namespace tonvelk {

std::string RandomTemporaryName(std::string_view letters)
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name = ".tonvelk-";
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(random)];
    }
    return name;
}

}  // namespace tonvelk
