#pragma once

#include <string>
#include <string_view>

namespace tonvelk {

// A temporary file's name beside the output: ".tonvelk-" and six characters
// drawn at random from `letters` (each system says which its names keep
// apart).
std::string RandomTemporaryName(std::string_view letters);

}  // namespace tonvelk
