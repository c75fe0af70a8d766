// The code's rooms are layers: each may include only the rooms its row of
// cmake/Rooms.txt names, the table CMake links the converter's rooms by.
// Read from the #include lines of every source of tonvelk/, contract/ and
// src/. Headers from outside the code are allowed by folder: the standard
// library's everywhere, the operating system's only in the folders for each
// system, each third-party library in the one room that wraps it.

#include <gtest/gtest.h>

#include <algorithm>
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
                    includes.push_back(
                        {entry.path().lexically_relative(kRoot), number, match[2].str(), match[1].str() == "\""});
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

// The C++ standard library's headers, which every room may include.
const std::set<std::string> kStandardLibrary = {"algorithm",
                                                "any",
                                                "array",
                                                "atomic",
                                                "barrier",
                                                "bit",
                                                "bitset",
                                                "cassert",
                                                "cctype",
                                                "cerrno",
                                                "cfenv",
                                                "cfloat",
                                                "charconv",
                                                "chrono",
                                                "cinttypes",
                                                "climits",
                                                "clocale",
                                                "cmath",
                                                "compare",
                                                "complex",
                                                "concepts",
                                                "condition_variable",
                                                "coroutine",
                                                "csetjmp",
                                                "csignal",
                                                "cstdarg",
                                                "cstddef",
                                                "cstdint",
                                                "cstdio",
                                                "cstdlib",
                                                "cstring",
                                                "ctime",
                                                "cuchar",
                                                "cwchar",
                                                "cwctype",
                                                "deque",
                                                "exception",
                                                "execution",
                                                "filesystem",
                                                "format",
                                                "forward_list",
                                                "fstream",
                                                "functional",
                                                "future",
                                                "initializer_list",
                                                "iomanip",
                                                "ios",
                                                "iosfwd",
                                                "iostream",
                                                "istream",
                                                "iterator",
                                                "latch",
                                                "limits",
                                                "list",
                                                "locale",
                                                "map",
                                                "memory",
                                                "memory_resource",
                                                "mutex",
                                                "new",
                                                "numbers",
                                                "numeric",
                                                "optional",
                                                "ostream",
                                                "queue",
                                                "random",
                                                "ranges",
                                                "ratio",
                                                "regex",
                                                "scoped_allocator",
                                                "semaphore",
                                                "set",
                                                "shared_mutex",
                                                "source_location",
                                                "span",
                                                "sstream",
                                                "stack",
                                                "stdexcept",
                                                "stop_token",
                                                "streambuf",
                                                "string",
                                                "string_view",
                                                "syncstream",
                                                "system_error",
                                                "thread",
                                                "tuple",
                                                "type_traits",
                                                "typeindex",
                                                "typeinfo",
                                                "unordered_map",
                                                "unordered_set",
                                                "utility",
                                                "valarray",
                                                "variant",
                                                "vector",
                                                "version"};

// Every other header from outside the code, by the folder (or the file,
// without its extension) that may include it: a file may include what its
// own folder, any folder above it or its own name is given. A name ending in
// "*" stands for every header it starts. The operating system's headers
// live only in the system room's folder for each system and in the window's
// folders for each platform; each third-party library in the one room or
// file that wraps it.
const std::map<std::string, std::set<std::string>> kOutsideHeaders = {
    {"tonvelk/system/linux", {"fcntl.h", "unistd.h", "poll.h", "pthread.h", "sched.h", "malloc.h", "sys/*", "linux/*"}},
    {"tonvelk/system/windows", {"windows.h", "shellapi.h", "io.h", "fcntl.h", "process.h", "dirent.h"}},
    {"tonvelk/input", {"sndfile.h"}},
    {"tonvelk/stages/Resampler", {"soxr.h"}},
    {"tonvelk/stages/Loudness", {"ebur128.h"}},
    {"src", {"Q*"}},  // Qt, the window's alone
    {"src/converter/posix", {"fcntl.h", "unistd.h", "sys/prctl.h"}},
    {"src/converter/windows", {"windows.h"}},
    {"src/platform/x11", {"xcb/*"}},
    {"src/platform/windows", {"windows.h"}},
};

bool Matches(const std::string& name, const std::string& pattern)
{
    return pattern.ends_with('*') ? name.starts_with(pattern.substr(0, pattern.size() - 1)) : name == pattern;
}

// Whether `file` (relative to the repository) may include <name>.
bool MayInclude(const fs::path& file, const std::string& name)
{
    if (kStandardLibrary.contains(name)) {
        return true;
    }
    std::vector<fs::path> holders = {file.parent_path() / file.stem()};
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        holders.push_back(folder);
    }
    for (const fs::path& holder : holders) {
        const auto allowed = kOutsideHeaders.find(holder.generic_string());
        if (allowed != kOutsideHeaders.end() &&
            std::any_of(allowed->second.begin(), allowed->second.end(),
                        [&](const std::string& pattern) { return Matches(name, pattern); })) {
            return true;
        }
    }
    return false;
}

TEST(Layers, EachOutsideHeaderStaysInTheFoldersAllowedIt)
{
    for (const Include& include : EveryInclude()) {
        if (!include.quoted) {
            EXPECT_TRUE(MayInclude(include.file, include.name))
                << Where(include) << ": not a standard header, nor one this folder is allowed (LayersTest.cpp)";
        }
    }
}

TEST(Layers, EveryFolderAllowedAHeaderIsThere)
{
    for (const auto& [holder, names] : kOutsideHeaders) {
        const fs::path place = kRoot / holder;
        EXPECT_TRUE(fs::is_directory(place) || fs::exists(place.string() + ".cpp")) << holder << " is not there";
    }
}

// src/converter/ runs the converter and reads what it says: QtCore only, so
// no window can creep in there.
TEST(Layers, TheConverterLaunchUsesQtCoreOnly)
{
    const fs::path widgets = TONVELK_QTWIDGETS_DIR;
    for (const Include& include : EveryInclude()) {
        if (!include.quoted && RoomOf(include.file) == "src/converter") {
            const std::string& name = include.name;
            const bool widget = name.starts_with("QtWidgets/") || (!widgets.empty() && fs::exists(widgets / name));
            EXPECT_FALSE(widget) << Where(include) << ": src/converter/ uses QtCore only";
        }
    }
}

}  // namespace
}  // namespace tonvelk
