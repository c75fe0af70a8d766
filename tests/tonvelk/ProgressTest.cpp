// How far a conversion is: the progress line on a terminal, drawn only there
// and erased before anything else is written, and the side channel's lines
// for the window program.

#include "ProgressChannel.h"
#include "ProgressLine.h"
#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Both ends of a pipe, closed when done with.
struct Pipe {
    Pipe()
    {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    ~Pipe()
    {
        CloseWrite();
        ::close(fds[0]);
    }
    void CloseWrite()
    {
        if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
    }
    // Everything written until the write end closes.
    std::string ReadAll()
    {
        CloseWrite();
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    int fds[2] = {-1, -1};
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// --- The pieces, in-process ---------------------------------------------------

TEST(ProgressText, GivesShareTimeSpentAndTimeLeft)
{
    const struct {
        std::string_view prefix;
        double done;
        std::chrono::seconds spent;
        std::string text;
    } cases[] = {
        {"", 0.0, 1s, "0%, 0:01 spent"},
        {"", 0.005, 2s, "0%, 0:02 spent"},  // too early to guess what is left
        {"", 0.5, 12s, "50%, 0:12 spent, 0:12 left"},
        {"", 0.999, 75s, "99%, 1:15 spent, 0:01 left"},
        {"", 1.0, 3725s, "100%, 1:02:05 spent, 0:00 left"},
        {"3 of 12 files, ", 0.25, 10s, "3 of 12 files, 25%, 0:10 spent, 0:30 left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressText(c.prefix, c.done, c.spent), c.text);
    }
}

TEST(ProgressLine, WaitsASecondRedrawsAFewTimesASecondAndErases)
{
    Pipe pipe;
    const auto start = ProgressLine::Clock::now();
    {
        ProgressLine line(pipe.fds[1], start);
        line.Show(0.3, start + 700ms);  // quick work shows nothing
        line.Show(0.5, start + 1s);
        line.Show(0.55, start + 1100ms);  // too soon again
        line.Show(0.9, start + 1300ms);
        line.Erase();
        line.Erase();  // nothing left to erase
        line.Show(0.95, start + 1600ms);
    }  // and erased at the end
    EXPECT_EQ(pipe.ReadAll(), "\r50%, 0:01 spent, 0:01 left"
                              "\r90%, 0:01 spent, 0:01 left"
                              "\r                          \r"
                              "\r95%, 0:01 spent, 0:01 left"
                              "\r                          \r");
}

TEST(ProgressChannel, WritesWholeLinesAtMostTenASecondNeverGoingBack)
{
    Pipe pipe;
    const auto start = ProgressChannel::Clock::now();
    ProgressChannel channel(pipe.fds[1]);
    channel.Progress(0.0, start);  // before the checks: nothing yet
    channel.Progress(0.1, start + 10ms);
    channel.Progress(0.2, start + 50ms);
    channel.Progress(0.25, start + 120ms);
    channel.Progress(0.123456, start + 400ms);  // less than before: stays at what it was
    channel.Progress(0.99999, start + 500ms);  // not yet 1
    channel.Progress(1.0, start + 510ms);
    channel.Warning("warning: the file claims 16000 samples");
    channel.Report(26000, 13000, 27.44);
    channel.Report(7999, 4000, 9.96);
    channel.Report(0, 0, std::nullopt);
    EXPECT_EQ(pipe.ReadAll(), "progress 0\n"
                              "progress 0.25\n"
                              "progress 0.9999\n"
                              "progress 1\n"
                              "warning warning: the file claims 16000 samples\n"
                              "report 3.250 13000 27.4\n"
                              "report 1.000 4000 10.0\n"
                              "report 0.000 0 silent\n");
}

TEST(ProgressChannel, TakesOnlyAnOpenDescriptorOfThreeOrMore)
{
    Pipe pipe;
    const std::string open = std::to_string(pipe.fds[1]);
    const struct {
        const char* value;  // nullptr: unset
        int expected;
    } cases[] = {
        {nullptr, -1}, {"", -1}, {"three", -1}, {"2", -1}, {"-4", -1}, {"4x", -1}, {" 4", -1},
        {"999", -1},  // not open
        {open.c_str(), pipe.fds[1]},
    };
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            ::unsetenv("TONVELK_PROGRESS_FD");
        } else {
            ::setenv("TONVELK_PROGRESS_FD", c.value, 1);
        }
        EXPECT_EQ(ProgressChannelDescriptor(), c.expected) << (c.value ? c.value : "unset");
    }
    ::unsetenv("TONVELK_PROGRESS_FD");
    EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "a converter it starts must not inherit it";
}

// --- The program ---------------------------------------------------------------

// A WAV file whose data chunk claims more than it holds: it converts with
// one warning, so there is a line after the progress line. At --quality best
// its 300000 samples take a few seconds.
struct CutOffFile {
    CutOffFile()
    {
        WriteFile(dir / "in.wav", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(SpeechLike(kSamples)), 0xFFFFFFFFu}}));
    }
    static constexpr std::size_t kSamples = 300000;
    const std::string warning = "warning: the data chunk claims 4294967295 bytes but the file holds only 600000; "
                                "converting the 300000 whole samples present";
    TempDir dir;
};

// A quality at which converting CutOffFile lasts long enough for the
// progress line to show (it waits for about a second of work), and not so
// long that the test times out: the widest search takes a few seconds; the
// sanitizer build runs the search some 75 times slower, so there the default
// search already takes long enough.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kLongQuality = "high";
#else
constexpr const char* kLongQuality = "best";
#endif

// Runs the converter with standard error on a pseudo-terminal, and returns
// all it wrote there. With `signal`, sends it that signal once a progress
// line shows.
std::string RunOnTerminal(const Names& args, RunResult& result, int signal = 0)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // As it was written: no "\n" turned into "\r\n".
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    RunOptions options;
    options.standardError = slave;
    const Child child = Start(ConverterPath(), args, options);
    ::close(slave);
    std::string text;
    std::thread reader([master, &text, signal, pid = child.pid] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
            if (signal != 0 && text.find('%') != std::string::npos) {
                ::kill(pid, signal);
            }
        }
    });
    result = Wait(child);
    reader.join();  // the terminal's last writer is gone: read() fails
    ::close(master);
    return text;
}

TEST(ConverterProgress, ShowsALineOnATerminalAndErasesItBeforeTheOutcome)
{
    CutOffFile file;
    RunResult r;
    const std::string err =
        RunOnTerminal({"--quality", kLongQuality, "--report", file.dir / "in.wav", file.dir / "out.bin"}, r);
    ASSERT_EQ(r.exitStatus, 0) << err;
    EXPECT_TRUE(std::regex_search(err, std::regex("\rin\\.wav: [0-9]+%, [0-9:]+ spent, [0-9:]+ left")))
        << "no progress line in: " << err;
    // After the last carriage return (the one that erased the line) come the
    // outcome's lines alone, at the start of a line.
    const std::size_t erased = err.rfind('\r');
    ASSERT_NE(erased, std::string::npos);
    EXPECT_EQ(err.substr(erased + 1), Line(file.dir / "in.wav", file.warning));
    EXPECT_TRUE(std::regex_match(err.substr(0, erased + 1), std::regex("(\r[ %,:.0-9a-z]*)+\r")))
        << "only progress lines and spaces before: " << err;
    EXPECT_EQ(SplitLines(r.out).size(), 1u) << "the report line is on standard output as ever";
}

// Ended by Ctrl+C while the line shows: the line is cleared, so the shell's
// prompt starts on an empty line.
TEST(ConverterProgress, ClearsTheLineWhenEndedByASignal)
{
    CutOffFile file;
    RunResult r;
    const std::string err =
        RunOnTerminal({"--quality", "best", file.dir / "in.wav", file.dir / "out.bin"}, r, SIGINT);
    EXPECT_EQ(r.signal, SIGINT) << err;
    ASSERT_NE(err.find('%'), std::string::npos) << err;
    // The last line drawn, then spaces over all of it, back to the start.
    std::smatch last;
    ASSERT_TRUE(std::regex_search(err, last, std::regex("\r([^\r]*%[^\r]*)\r( +)\r$"))) << err;
    EXPECT_GE(last[2].length(), last[1].length());
    EXPECT_EQ(file.dir.Entries(), Names{"in.wav"});
}

// Not on a terminal, not a byte more: a pipe and a file get what they got
// before there was progress.
TEST(ConverterProgress, WritesNothingNewWhenStandardErrorIsAPipe)
{
    CutOffFile file;
    Pipe pipe;
    RunOptions options;
    options.standardError = pipe.fds[1];
    const RunResult piped =
        RunConverter({"--quality", kLongQuality, file.dir / "in.wav", file.dir / "out.bin"}, options);
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(pipe.ReadAll(), Line(file.dir / "in.wav", file.warning));
}

// The side channel of a run with --report: progress from 0 to 1, never going
// back, then the warning and the report's figures; standard output and
// standard error as without it.
TEST(ConverterProgress, TellsTheSideChannelHowFarItIsAndWhatCameOut)
{
    CutOffFile file;
    // The nearest codes: what is told does not depend on how they are chosen.
    const Names args = {"--fast", "--report", "--normalize", file.dir / "in.wav", file.dir / "out.bin"};
    const RunResult plain = RunConverter(args);
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;

    Pipe pipe;
    RunOptions options;
    options.descriptor3 = pipe.fds[1];
    options.environment = {"TONVELK_PROGRESS_FD=3"};
    const RunResult r = RunConverter(args, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err);

    const std::vector<std::string> lines = SplitLines(pipe.ReadAll());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "progress 0");
    double last = -1.0;
    std::size_t i = 0;
    for (; i < lines.size() && lines[i].starts_with("progress "); ++i) {
        const double share = std::stod(lines[i].substr(9));
        EXPECT_GE(share, last) << lines[i];
        EXPECT_LE(share, 1.0) << lines[i];
        last = share;
    }
    EXPECT_EQ(lines[i - 1], "progress 1");
    ASSERT_EQ(lines.size(), i + 2);
    EXPECT_EQ(lines[i], "warning " + file.warning);
    // "in.wav: 0:37.50 of sound, 150,000 bytes, 27.4 dB; gain +4.4 dB" on
    // standard output.
    const std::string snr = std::regex_replace(plain.out, std::regex("^.*bytes, ([0-9.]+) dB(;.*)?\n$"), "$1");
    EXPECT_EQ(lines[i + 1], "report 37.500 150000 " + snr);
}

TEST(ConverterProgress, SaysNothingOnTheSideChannelOfAFailureAndOutlivesItsReader)
{
    CutOffFile file;
    {
        Pipe pipe;
        RunOptions options;
        options.descriptor3 = pipe.fds[1];
        options.environment = {"TONVELK_PROGRESS_FD=3"};
        const RunResult r = RunConverter({file.dir / "missing.wav", file.dir / "out.bin"}, options);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(pipe.ReadAll(), "");
    }
    // The window went away: the conversion ends as it would have.
    Pipe pipe;
    ::close(pipe.fds[0]);
    pipe.fds[0] = ::open("/dev/null", O_RDONLY);
    RunOptions options;
    options.descriptor3 = pipe.fds[1];
    options.environment = {"TONVELK_PROGRESS_FD=3"};
    const RunResult r = RunConverter({"--fast", file.dir / "in.wav", file.dir / "out.bin"}, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, Line(file.dir / "in.wav", file.warning));
    EXPECT_EQ(ReadFile(file.dir / "out.bin").size(), CutOffFile::kSamples / 2);
}

}  // namespace
}  // namespace tonvelk
