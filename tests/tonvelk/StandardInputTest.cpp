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
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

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

class StandardInput : public testing::TestWithParam<StdinCase> { };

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
    for (const auto& [feed, name] :
         {std::pair<Feed, std::string>{Feed::Pipe, "-"}, {Feed::Redirect, "-"}, {Feed::Pipe, "/dev/stdin"}}) {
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

INSTANTIATE_TEST_SUITE_P(Options, StandardInput,
                         testing::Values(StdinCase{"Plain", {}}, StdinCase{"Fast", {"--fast"}},
                                         StdinCase{"Gain", {"--gain=-6", "--report"}},
                                         StdinCase{"Trim", {"--trim=-40", "--report"}},
                                         StdinCase{"Normalize", {"--normalize"}},
                                         StdinCase{"Loudness", {"--loudness=-20", "--trim", "--report"}},
                                         StdinCase{"Decode", {"--decode"}, true}),
                         [](const testing::TestParamInfo<StdinCase>& p) { return std::string(p.param.name); });

// A WAV stream whose writer could not go back to fill in its sizes (ffmpeg
// to a pipe: all ones, or 0; sox after tempo: 0x7FFFF000) is read to its
// end without a warning, byte for byte as the whole file named; the same
// bytes as a file still warn of a data chunk that claims more.
TEST(StandardInputOfUnknownLength, IsReadToItsEndWithoutAWarning)
{
    TempDir dir;
    const std::vector<std::int16_t> samples = SpeechLike(4000);
    const Bytes whole = PcmWav(samples);
    const auto withDataSize = [&](std::uint32_t size, const Bytes& wav) {
        Bytes stream = wav;
        const std::size_t at = stream.size() - 2 * samples.size() - 4;
        for (int i = 0; i < 4; ++i) {
            stream[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        return stream;
    };
    // Stereo at 22050 Hz goes to libsndfile, which takes a size of 0 as no audio.
    Bytes stereo = Wav({{"fmt ", FormatBody({1, 2, 22050, 16, 4})}, {"data", PcmBody(samples)}});
    WriteFile(dir / "whole.wav", whole);
    WriteFile(dir / "stereo.wav", stereo);
    for (const auto& [name, file, size] :
         {std::tuple<const char*, std::string, std::uint32_t>{"all ones", "whole.wav", 0xFFFFFFFFu},
          {"zero", "whole.wav", 0},
          {"sox's", "whole.wav", 0x7FFFF000u},
          {"stereo, zero", "stereo.wav", 0},
          {"stereo, all ones", "stereo.wav", 0xFFFFFFFFu}}) {
        SCOPED_TRACE(name);
        WriteFile(dir / "stream.wav", withDataSize(size, ReadFile(dir / file)));
        ASSERT_EQ(RunConverter({dir / file, dir / "named.bin"}).exitStatus, 0);
        const RunResult r = RunFed(Feed::Pipe, dir / "stream.wav", {"--fail-on-warning", "-", dir / "fed.bin"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir / "fed.bin"), ReadFile(dir / "named.bin"));
        if (size != 0) {
            EXPECT_EQ(RunConverter({"--fail-on-warning", dir / "stream.wav", dir / "file.bin"}).exitStatus, 6);
        }
    }
    // sox itself, through a pipe and into a file.
    const Names sox = {"-R", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "wav"};
    const Names effect = {"synth", "1", "sine", "440", "tempo", "1.2"};
    Names toFile = sox, toPipe = sox;
    toFile.push_back(dir / "sox.wav");
    toPipe.push_back("-");
    toFile.insert(toFile.end(), effect.begin(), effect.end());
    toPipe.insert(toPipe.end(), effect.begin(), effect.end());
    ASSERT_EQ(fixtures::Run(TONVELK_SOX, toFile).exitStatus, 0);
    const RunResult piped = fixtures::Run(TONVELK_SOX, toPipe);
    WriteFile(dir / "sox-stream.wav", Bytes(piped.out.begin(), piped.out.end()));
    ASSERT_EQ(RunConverter({dir / "sox.wav", dir / "named.bin"}).exitStatus, 0);
    const RunResult r = RunFed(Feed::Pipe, dir / "sox-stream.wav", {"--fail-on-warning", "-", dir / "fed.bin"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "fed.bin"), ReadFile(dir / "named.bin"));
}

// OUTPUT that is standard input's own pipe, by whatever name, is refused
// before any work: the output would land in what is read.
TEST(StandardInputAsOutput, IsRefused)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(::symlink("/proc/self/fd/0", (dir / "link").c_str()), 0);
    for (const std::string& output : Names{"/dev/stdin", "/proc/self/fd/0", dir / "link"}) {
        const RunResult r = RunFed(Feed::Pipe, dir / "in.wav", {"-", output});
        EXPECT_EQ(r.exitStatus, 4);
        EXPECT_EQ(r.err, Line("-", "cannot write " + output +
                                       ": it is the same pipe as standard input, which the "
                                       "output would be written into; name another OUTPUT"));
    }
}

// /dev/stdin as INPUT reads descriptor 0 whatever it is: a socket, which
// cannot be opened by a name, too.
TEST(StandardInputSocket, IsReadThroughDevStdin)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SpeechLike(2000)));
    ASSERT_EQ(RunConverter({dir / "in.wav", dir / "named.bin"}).exitStatus, 0);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[0], 0);
        ::close(ends[0]);
        ::close(ends[1]);
        const std::string out = dir / "fed.bin";
        ::execl(ConverterPath(), ConverterPath(), "/dev/stdin", out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);
    const Bytes wav = ReadFile(dir / "in.wav");
    ASSERT_EQ(::write(ends[1], wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
    ::close(ends[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(dir / "fed.bin"), ReadFile(dir / "named.bin"));
}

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
