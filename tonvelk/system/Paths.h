#pragma once

#include <filesystem>
#include <string>

namespace tonvelk {

// Names are UTF-8 throughout the converter. std::filesystem takes a narrow
// name in the system's own encoding, which on Windows is no code page at all
// for this purpose; through char8_t it takes and gives UTF-8 everywhere (on
// Linux the very same bytes).
inline std::filesystem::path PathOf(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string NameOf(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

}  // namespace tonvelk
