#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "WavBuilder.h"

namespace tonvelk::fixtures {

// A fresh directory under the system's temporary folder, removed with all it
// holds when the test ends. Each test gets its own, so tests run in parallel.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // The names of the entries, sorted: of this directory, or of the folder
    // `sub` inside it.
    std::vector<std::string> Entries(const std::string& sub = {}) const;

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace tonvelk::fixtures
