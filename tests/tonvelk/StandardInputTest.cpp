// "-" as INPUT reads standard input, piped or redirected from a file, with
// every option (and so does /dev/stdin when it is a pipe): the same bytes as when the file is named, also where the
// input is read twice.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// How standard input reaches the converter.
enum class Feed { Pipe, Redirect };

// The converter with `arguments`, its standard input `file` fed as `feed`,
// through a shell (the file and the arguments as the shell's own, unquoted).
RunResult RunFed(Feed feed, const std::string& file, const Names& arguments)
{
    const char* script = feed == Feed::Pipe ? "f=$1; shift; cat \"$f\" | \"$@\"" : "f=$1; shift; \"$@\" < \"$f\"";
    Names args = {"-c", script, "sh", file, ConverterPath()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return fixtures::Run("/bin/sh", args);
}

// The converter with `arguments` and standard input closed.
RunResult RunWithoutInput(const Names& arguments)
{
    Names args = {"-c", "\"$@\" <&-", "sh", ConverterPath()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return fixtures::Run("/bin/sh", args);
}

Sound Tone(double seconds)
{
    Sound sound{44100, 2, {}};
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
        const double fade = std::min(1.0, i / 4410.0);
        sound.frames.push_back(static_cast<float>(0.2 * fade * std::sin(0.031 * i)));
        sound.frames.push_back(static_cast<float>(0.1 * fade * std::sin(0.017 * i)));
    }
    return sound;
}

struct StdinCase {
    const char* name;
    Names options;
    bool decode = false;
};

void PrintTo(const StdinCase& value, std::ostream* out)
{
    *out << value.name;
}

class StandardInput : public testing::TestWithParam<StdinCase> {};

TEST_P(StandardInput, GivesTheSameBytesAsTheNamedFile)
{
    const StdinCase& c = GetParam();
    TempDir dir;
    std::string input = dir / "in.flac";
    WriteSound(input, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(1.5));
    if (c.decode) {
        ASSERT_EQ(RunConverter({input, dir / "in.bin"}).exitStatus, 0);
        input = dir / "in.bin";
    }
    Names named = c.options;
    named.insert(named.end(), {input, dir / "named.out"});
    const RunResult reference = RunConverter(named);
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;

    // "-", or a name of the pipe standard input reads.
    for (const auto& [feed, name] : {std::pair<Feed, std::string>{Feed::Pipe, "-"}, {Feed::Redirect, "-"},
                                     {Feed::Pipe, "/dev/stdin"}}) {
        SCOPED_TRACE((feed == Feed::Pipe ? "piped to " : "redirected to ") + name);
        Names fed = c.options;
        fed.insert(fed.end(), {name, dir / "fed.out"});
        const RunResult r = RunFed(feed, input, fed);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir / "fed.out"), ReadFile(dir / "named.out"));
        // The report names the input as given.
        std::string out = reference.out;
        if (!out.empty()) {
            out.replace(0, input.size(), name);
        }
        EXPECT_EQ(r.out, out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, StandardInput,
    testing::Values(StdinCase{"Plain", {}}, StdinCase{"Fast", {"--fast"}}, StdinCase{"Gain", {"--gain=-6", "--report"}},
                    StdinCase{"Trim", {"--trim=-40", "--report"}}, StdinCase{"Normalize", {"--normalize"}},
                    StdinCase{"Loudness", {"--loudness=-20", "--trim", "--report"}},
                    StdinCase{"Decode", {"--decode"}, true}),
    [](const testing::TestParamInfo<StdinCase>& p) { return std::string(p.param.name); });

// Standard input that holds no sound is refused as a file would be; one that
// is closed says so.
TEST(StandardInputRefusals, NameTheInputAsGiven)
{
    TempDir dir;
    WriteFile(dir / "empty", {});
    WriteFile(dir / "text", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    const struct {
        Names options;
        std::string stdinFile;  // empty: closed
        int status;
        std::string reason;
    } cases[] = {
        {{}, dir / "empty", 3, "is empty"},
        {{"--trim"}, dir / "text", 3, "is not a sound file it can read"},
        {{}, "", 1, "cannot be read: standard input is closed"},
    };
    for (const auto& c : cases) {
        Names args = c.options;
        args.insert(args.end(), {"-", dir / "out.bin"});
        const RunResult r = c.stdinFile.empty() ? RunWithoutInput(args) : RunFed(Feed::Pipe, c.stdinFile, args);
        EXPECT_EQ(r.exitStatus, c.status) << c.reason;
        EXPECT_EQ(r.err, Line("-", c.reason));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
    }
}

}  // namespace
}  // namespace tonvelk
