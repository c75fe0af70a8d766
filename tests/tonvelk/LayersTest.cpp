// The converter's rooms are layers: each may include only the rooms below
// it, so none learns of where its samples come from or go. The program at
// the top assembles them. Read from the #include lines of the sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace tonvelk {
namespace {

namespace fs = std::filesystem;

// The room of tonvelk/ a file is in, or names in an include ("input/X.h");
// "top" for the program itself (files directly in tonvelk/).
using Room = std::string;

// Which rooms each room may include, besides itself. The top may include all.
const std::map<Room, std::set<Room>> kAllowed = {
    {"common", {}},
    {"system", {"common", "output"}},
    {"codec", {"common"}},
    {"input", {"common", "system"}},
    {"output", {"common", "system"}},
    {"stages", {"common", "codec", "system"}},
};

Room RoomOf(const std::string& included)
{
    const std::size_t slash = included.find('/');
    return slash == std::string::npos ? "top" : included.substr(0, slash);
}

TEST(Layers, EveryRoomIncludesOnlyTheRoomsBelowIt)
{
    const fs::path root = TONVELK_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::size_t checked = 0;
    for (const auto& [room, allowed] : kAllowed) {
        ASSERT_TRUE(fs::is_directory(root / room)) << room;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / room)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp") {
                continue;
            }
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, include)) {
                    continue;
                }
                const Room target = RoomOf(match[1].str());
                EXPECT_TRUE(target == room || allowed.contains(target))
                    << entry.path().lexically_relative(root).string() << " includes " << match[1].str() << ": "
                    << room << " may not include " << target;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0u) << "no includes found under " << root;
}

}  // namespace
}  // namespace tonvelk
