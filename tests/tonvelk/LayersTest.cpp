// The code's rooms are layers: each may include only the rooms its row of
// cmake/Rooms.txt names, the table CMake links the converter's rooms by.
// Read from the #include lines of every source of tonvelk/, contract/ and
// src/; the third-party libraries each stay in the one room that wraps them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tonvelk {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TONVELK_REPOSITORY_DIR;

// A room as the table names it: "tonvelk/stages", "contract", "src/app", or
// "src" for the files at the top of src/.
using Room = std::string;
using Table = std::map<Room, std::set<Room>>;

Table ReadTable()
{
    Table table;
    std::ifstream file(kRoot / "cmake/Rooms.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        Room room;
        words >> room;
        std::set<Room>& uses = table[room];
        for (Room used; words >> used;) {
            uses.insert(used);
        }
    }
    return table;
}

const Table& Rooms()
{
    static const Table table = ReadTable();
    return table;
}

// The top folders the table's rooms live in.
constexpr const char* kTops[] = {"tonvelk", "src", "contract"};

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".in";
}

// The room `file` (relative to the repository) is in.
Room RoomOf(const fs::path& file)
{
    const auto part = file.begin();
    const std::string top = part->string();
    if (top == "contract") {
        return top;
    }
    const auto next = std::next(part);
    return std::next(next) == file.end() ? top : top + "/" + next->string();
}

struct Include {
    fs::path file;  // relative to the repository
    int line;
    std::string name;
    bool quoted;  // "..." rather than <...>
};

std::string Where(const Include& include)
{
    return include.file.string() + ":" + std::to_string(include.line) + " includes " +
           (include.quoted ? "\"" + include.name + "\"" : "<" + include.name + ">");
}

std::vector<Include> EveryInclude()
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<Include> includes;
    for (const char* top : kTops) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / top)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) {
                continue;
            }
            std::ifstream file(entry.path());
            std::string text;
            for (int number = 1; std::getline(file, text); ++number) {
                std::smatch match;
                if (std::regex_search(text, match, kInclude)) {
                    includes.push_back({entry.path().lexically_relative(kRoot), number, match[2].str(),
                                        match[1].str() == "\""});
                }
            }
        }
    }
    return includes;
}

// The room a quoted include from `from` names, or why it names none. Our
// includes name the room's folder: "stages/Level.h" in the converter,
// "converter/Outcome.h" in the window, "contract/SideChannel.h" in both;
// the window's top files and their generated forms go without one.
std::pair<Room, std::string> Target(const Room& from, const std::string& name)
{
    const std::string folder = name.substr(0, name.find('/'));
    if (folder == "contract") {
        return {"contract", ""};
    }
    if (from.starts_with("src")) {
        if (name.find('/') == std::string::npos) {
            return {"src", ""};
        }
        if (fs::is_directory(kRoot / "src" / folder)) {
            return {"src/" + folder, ""};
        }
        if (fs::exists(kRoot / "tonvelk" / name)) {
            return {"", "the window reaches the converter only by running it"};
        }
    } else if (name.find('/') != std::string::npos && fs::is_directory(kRoot / "tonvelk" / folder)) {
        return {"tonvelk/" + folder, ""};
    }
    return {"", "names no room"};
}

TEST(Layers, EveryFolderOfTheCodeHasARow)
{
    for (const char* top : kTops) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / top)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) {
                continue;
            }
            const fs::path file = entry.path().lexically_relative(kRoot);
            EXPECT_TRUE(Rooms().contains(RoomOf(file)))
                << file.string() << " is in " << RoomOf(file) << ", which cmake/Rooms.txt has no row for";
        }
    }
    for (const auto& [room, uses] : Rooms()) {
        for (const Room& used : uses) {
            EXPECT_TRUE(Rooms().contains(used)) << room << " may use " << used << ", which has no row";
        }
    }
}

TEST(Layers, EveryIncludeKeepsToItsRoomsRow)
{
    std::size_t checked = 0;
    for (const Include& include : EveryInclude()) {
        if (!include.quoted) {
            continue;
        }
        const Room from = RoomOf(include.file);
        const auto [target, fault] = Target(from, include.name);
        EXPECT_TRUE(fault.empty()) << Where(include) << ": " << fault;
        if (!target.empty() && target != from) {
            EXPECT_TRUE(Rooms().contains(from) && Rooms().at(from).contains(target))
                << Where(include) << ": " << from << " may not use " << target;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100u) << "too few includes found under " << kRoot;
}

TEST(Layers, EachLibraryStaysInItsRoom)
{
    const fs::path widgets = TONVELK_QTWIDGETS_DIR;
    for (const Include& include : EveryInclude()) {
        if (include.quoted) {
            continue;
        }
        const Room room = RoomOf(include.file);
        const std::string stem = include.file.stem().string();
        const std::string& name = include.name;
        if (room.starts_with("tonvelk") || room == "contract") {
            EXPECT_FALSE(name.starts_with("Q")) << Where(include) << ": the converter and contract/ know no Qt";
        }
        if (name.starts_with("sndfile.h")) {
            EXPECT_EQ(room, "tonvelk/input") << Where(include) << ": libsndfile is the input's alone";
        }
        if (name == "soxr.h") {
            EXPECT_EQ(room + "/" + stem, "tonvelk/stages/Resampler") << Where(include)
                                                                     << ": libsoxr is the resampler's alone";
        }
        if (name == "ebur128.h") {
            EXPECT_EQ(room + "/" + stem, "tonvelk/stages/Loudness") << Where(include)
                                                                    << ": libebur128 is the loudness meter's alone";
        }
        // The operating system's own headers (POSIX's, Linux's, Windows'):
        // only the system room of the converter calls the system.
        const bool system = name.starts_with("sys/") || name.starts_with("linux/") ||
                            std::set<std::string>{"unistd.h", "fcntl.h", "poll.h", "pthread.h", "sched.h", "malloc.h",
                                                  "termios.h", "pty.h", "windows.h", "io.h", "process.h"}
                                .contains(name);
        if (system && (room.starts_with("tonvelk") || room == "contract")) {
            EXPECT_EQ(room, "tonvelk/system") << Where(include) << ": only system/ calls the operating system";
        }
        if (room == "src/converter") {
            const bool widget = name.starts_with("QtWidgets/") || (!widgets.empty() && fs::exists(widgets / name));
            EXPECT_FALSE(widget) << Where(include) << ": src/converter/ uses QtCore only";
        }
    }
}

}  // namespace
}  // namespace tonvelk
