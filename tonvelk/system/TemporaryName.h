#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tonvelk {

// A temporary file's name beside the output: ".tonvelk-" and six characters
// drawn at random from `letters` (each system says which its names keep
// apart).
std::string RandomTemporaryName(std::string_view letters);

// What one attempt at making or naming a temporary file came to.
enum class NameAttempt { Made, Taken, Failed };

// Tries `attempt` with fresh random names from `letters` while each is
// taken, a hundred at most: whether one was Made. Why it failed is the
// attempt's to keep.
bool TryTemporaryNames(std::string_view letters, const std::function<NameAttempt(const std::string& name)>& attempt);

}  // namespace tonvelk
