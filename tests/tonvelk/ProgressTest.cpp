// How far a conversion is: the progress line on a terminal, drawn only there
// and erased before anything else is written, and the side channel's lines
// for the window program.

#include "cli/SideChannelWriter.h"
#include "cli/ProgressLine.h"
#include "contract/SideChannel.h"
#include "support/Expected.h"
#include "support/HeldPipes.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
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

// A terminal screen as most terminals keep it: rows of a width, a line too
// long wrapped onto the next, and a narrowed terminal wrapping its lines
// anew (reflow). Knows carriage return, line feed, erase to the end of the
// row (ESC [ K) and cursor up (ESC [ A).
class ReflowingScreen {
public:
    explicit ReflowingScreen(std::size_t width) : width_(width) { }

    void Feed(const std::string& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes.compare(i, 3, "\x1b[K") == 0) {
                rows_[row_].text.resize(std::min(rows_[row_].text.size(), col_));
                i += 2;
            } else if (bytes.compare(i, 3, "\x1b[A") == 0) {
                row_ -= row_ > 0 ? 1 : 0;
                i += 2;
            } else if (bytes[i] == '\r') {
                col_ = 0;
            } else if (bytes[i] == '\n') {
                NextRow(false);
            } else {
                if (col_ >= width_) {
                    NextRow(true);
                }
                std::string& text = rows_[row_].text;
                text.resize(std::max(text.size(), col_ + 1), ' ');
                text[col_++] = bytes[i];
            }
        }
    }

    void Resize(std::size_t width)
    {
        // The lines as written, and where the cursor is in its line.
        std::vector<std::string> lines;
        std::size_t cursorLine = 0;
        std::size_t cursorAt = 0;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].continued || lines.empty()) {
                lines.emplace_back();
            }
            if (r == row_) {
                cursorLine = lines.size() - 1;
                cursorAt = lines.back().size() + col_;
            }
            std::string text = rows_[r].text;
            // A row the line goes on from is full, blanks included.
            if (r + 1 < rows_.size() && rows_[r + 1].continued) {
                text.resize(width_, ' ');
            }
            lines.back() += text;
        }
        width_ = width;
        rows_.clear();
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::size_t first = rows_.size();
            for (std::size_t at = 0; at == 0 || at < lines[l].size(); at += width) {
                rows_.push_back({lines[l].substr(at, width), at > 0});
            }
            if (l == cursorLine) {
                const bool pending = cursorAt > 0 && cursorAt % width == 0;
                row_ = std::min(first + cursorAt / width - (pending ? 1 : 0), rows_.size() - 1);
                col_ = pending ? width : cursorAt % width;
            }
        }
    }

    // The lines it shows, trailing blanks and empty lines left out.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].continued || shown.empty()) {
                shown.emplace_back();
            }
            shown.back() += rows_[r].text;
        }
        for (std::string& line : shown) {
            line.erase(line.find_last_not_of(' ') + 1);
        }
        std::erase(shown, std::string());
        return shown;
    }

private:
    struct Row {
        std::string text;
        bool continued = false;  // the line above wrapped onto it
    };

    void NextRow(bool continued)
    {
        ++row_;
        if (row_ == rows_.size()) {
            rows_.push_back({{}, continued});
        }
        col_ = 0;
    }

    std::size_t width_;
    std::vector<Row> rows_{Row{}};
    std::size_t row_ = 0;
    std::size_t col_ = 0;
};

// A terminal narrowed below the line drawn has wrapped it onto more rows:
// redrawn or erased, nothing of it stays on the screen.
TEST(ProgressLine, LeavesNothingOnATerminalNarrowedBelowIt)
{
    for (const auto& [columns, redrawn] :
         {std::pair<unsigned short, bool>{20, false}, {12, false}, {20, true}, {12, true}, {1, false}}) {
        SCOPED_TRACE(std::to_string(columns) + (redrawn ? " columns, redrawn" : " columns"));
        int master = -1;
        int slave = -1;
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        const auto drained = [master] {
            std::string text;
            char buffer[4096];
            pollfd ready{master, POLLIN, 0};
            while (::poll(&ready, 1, 0) == 1) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(got));
            }
            return text;
        };
        ReflowingScreen screen(80);
        {
            const auto start = ProgressLine::Clock::now();
            ProgressLine line(slave, start);
            line.Show(0.34, start + std::chrono::seconds(1), "coin.wav: ");
            screen.Feed(drained());
            size.ws_col = columns;
            ::ioctl(master, TIOCSWINSZ, &size);
            screen.Resize(columns);
            if (redrawn) {
                line.Show(0.5, start + std::chrono::seconds(2), "coin.wav: ");
            }
            line.Erase();
        }
        ASSERT_EQ(::write(slave, "done\n", 5), 5);
        screen.Feed(drained());
        EXPECT_EQ(screen.Shown(), std::vector<std::string>{"done"});
        ::close(slave);
        ::close(master);
    }
}

TEST(SideChannelWriter, WritesWholeLinesAtMostTenASecondNeverGoingBack)
{
    Pipe pipe;
    const auto start = SideChannelWriter::Clock::now();
    SideChannelWriter channel(pipe.fds[1]);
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
    std::string expected;
    for (const std::string& line :
         {side::Format(side::Progress{0.0}), side::Format(side::Progress{0.25}), side::Format(side::Progress{0.99999}),
          side::Format(side::Progress{1.0}), side::Format(side::Warning{"warning: the file claims 16000 samples"}),
          side::Format(side::Report{3250, 13000, 27.44}), side::Format(side::Report{1000, 4000, 9.96}),
          side::Format(side::Report{0, 0, std::nullopt})}) {
        expected += line + "\n";
    }
    EXPECT_EQ(pipe.ReadAll(), expected);
}

TEST(SideChannelWriter, TakesOnlyAnOpenDescriptorOfThreeOrMore)
{
    Pipe pipe;
    const std::string open = std::to_string(pipe.fds[1]);
    const struct {
        const char* value;  // nullptr: unset
        int expected;
    } cases[] = {
        {nullptr, -1},
        {"", -1},
        {"three", -1},
        {"2", -1},
        {"-4", -1},
        {"4x", -1},
        {" 4", -1},
        {"999", -1},  // not open
        {open.c_str(), pipe.fds[1]},
    };
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            ::unsetenv(side::kVariable);
        } else {
            ::setenv(side::kVariable, c.value, 1);
        }
        EXPECT_EQ(SideChannelDescriptor(), c.expected) << (c.value ? c.value : "unset");
    }
    ::unsetenv(side::kVariable);
    EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "a converter it starts must not inherit it";
}

// --- The program ---------------------------------------------------------------

// A WAV file whose data chunk claims more than it holds (twice as much: a
// size, not the "length unknown" of a stream's header): it converts with
// one warning, so there is a line after the progress line. Its 300000
// samples are 150000 bytes of output, more than a HeldOutput takes.
struct CutOffFile {
    CutOffFile()
    {
        WriteFile(dir / "in.wav", bytes);
        std::filesystem::create_directory(dir / "piped");
        std::filesystem::create_symlink("/dev/stdin", piped);
    }
    static constexpr std::size_t kSamples = 300000;
    const std::string warning = "warning: the data chunk claims 1200000 bytes but the file holds only 600000; "
                                "converting the 300000 whole samples present";
    TempDir dir;
    const Bytes bytes = Wav({{"fmt ", FormatBody()}, {"data", PcmBody(SpeechLike(kSamples)), 1200000u}});
    // The same file as standard input, by the same name: piped/in.wav.
    const std::string piped = dir / "piped/in.wav";
};

// The progress line is up within a second of the start: standard input held
// back that long makes it due before any work is done, however fast the
// machine.
constexpr auto kLineDue = 1s;

// What a test does once a progress line first shows: given the terminal's
// master side, the converter's process id and all read so far.
using OnFirstLine = std::function<void(int master, pid_t pid, std::string& text)>;

// Runs the converter with standard error on a pseudo-terminal `columns` wide,
// and returns all it wrote there. Its standard input is `input`, held back
// until the line is due; its standard output `output` when given. With
// `signal`, sends it that signal once a progress line shows; with
// `onFirstLine`, does that instead.
std::string RunOnTerminal(const Names& args, const Bytes& input, RunResult& result, int signal = 0,
                          const OnFirstLine& onFirstLine = {}, unsigned short columns = 80,
                          bool ownProcessGroup = false, HeldOutput* output = nullptr)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = columns;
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
    HeldInput held(std::string(input.begin(), input.end()), kLineDue);
    RunOptions options;
    options.standardInput = held.ReadEnd();
    options.standardOutput = output ? output->WriteEnd() : -1;
    options.standardError = slave;
    options.ownProcessGroup = ownProcessGroup;
    const Child child = Start(ConverterPath(), args, options);
    ::close(slave);
    held.CloseReadEnd();
    if (output) {
        output->CloseWriteEnd();
    }
    std::string text;
    std::thread reader([master, &text, signal, &onFirstLine, pid = child.pid] {
        char buffer[4096];
        bool first = true;
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
            if (signal != 0 && text.find('%') != std::string::npos) {
                ::kill(pid, signal);
            }
            if (onFirstLine && first && text.find('%') != std::string::npos) {
                first = false;
                onFirstLine(master, pid, text);
            }
        }
    });
    result = Wait(child);
    reader.join();  // the terminal's last writer is gone: read() fails
    ::close(master);
    return text;
}

// The progress lines drawn after `from` in what a terminal got: the text
// between carriage returns, the last (the outcome's lines) left out.
std::vector<std::string> LinesDrawnAfter(const std::string& text, std::size_t from)
{
    std::vector<std::string> drawn;
    for (std::size_t start = text.find('\r', from); start != std::string::npos;) {
        const std::size_t end = text.find('\r', start + 1);
        if (end == std::string::npos) {
            break;
        }
        drawn.push_back(text.substr(start + 1, end - start - 1));
        start = end;
    }
    return drawn;
}

TEST(ConverterProgress, ShowsALineOnATerminalAndErasesItBeforeTheOutcome)
{
    CutOffFile file;
    RunResult r;
    const std::string err = RunOnTerminal({"--report", file.piped, file.dir / "out.bin"}, file.bytes, r);
    ASSERT_EQ(r.exitStatus, 0) << err;
    EXPECT_TRUE(std::regex_search(err, std::regex("\rin\\.wav: [0-9]+%, [0-9:]+ spent, [0-9:]+ left")))
        << "no progress line in: " << err;
    // After the last carriage return (the one that erased the line) come the
    // outcome's lines alone, at the start of a line.
    const std::size_t erased = err.rfind('\r');
    ASSERT_NE(erased, std::string::npos);
    EXPECT_EQ(err.substr(erased + 1), Line(file.piped, file.warning));
    EXPECT_TRUE(std::regex_match(err.substr(0, erased + 1), std::regex("(\r[ %,:.0-9a-z]*)+\r")))
        << "only progress lines and spaces before: " << err;
    EXPECT_EQ(SplitLines(r.out).size(), 1u) << "the report line is on standard output as ever";
}

// Ended by Ctrl+C while the line shows (its output held, so still at work):
// the line is cleared, so the shell's prompt starts on an empty line.
TEST(ConverterProgress, ClearsTheLineWhenEndedByASignal)
{
    CutOffFile file;
    HeldOutput output;
    RunResult r;
    const std::string err = RunOnTerminal({file.piped, "-"}, file.bytes, r, SIGINT, {}, 80, false, &output);
    EXPECT_EQ(r.signal, SIGINT) << err;
    ASSERT_NE(err.find('%'), std::string::npos) << err;
    // The last line drawn, then spaces over all of it, back to the start.
    std::smatch last;
    ASSERT_TRUE(std::regex_search(err, last, std::regex("\r([^\r]*%[^\r]*)\r( +)\r$"))) << err;
    EXPECT_GE(last[2].length(), last[1].length());
}

// The line fits the terminal as it is at each redraw: narrowed during the
// run, the lines that follow are shorter than its new width (one that
// wrapped could not be redrawn in place); a terminal one column wide gets
// none at all.
TEST(ConverterProgress, KeepsTheLineWithinTheTerminalsWidthAsItChanges)
{
    CutOffFile file;
    std::size_t narrowed = 0;
    HeldOutput output;
    RunResult r;
    const auto narrow = [&](int master, pid_t, std::string& text) {
        winsize size{};
        size.ws_col = 20;
        size.ws_row = 24;
        ::ioctl(master, TIOCSWINSZ, &size);
        narrowed = text.size();
        // The rest of the output a tenth of a second a piece: seconds more
        // of work, for the redraws a quarter of a second apart.
        output.Release(4096, 100ms);
    };
    const std::string err = RunOnTerminal({file.piped, "-"}, file.bytes, r, 0, narrow, 80, false, &output);
    ASSERT_EQ(r.exitStatus, 0) << err;
    std::vector<std::string> drawn = LinesDrawnAfter(err, narrowed);
    ASSERT_GE(drawn.size(), 2u) << "no redraw after the terminal narrowed: " << err;
    drawn.erase(drawn.begin());  // maybe drawn before the change was seen
    for (const std::string& line : drawn) {
        EXPECT_LE(line.size(), 19u) << "'" << line << "' in: " << err;
    }

    const std::string oneColumn = RunOnTerminal({file.piped, file.dir / "out.bin"}, file.bytes, r, 0, {}, 1);
    ASSERT_EQ(r.exitStatus, 0) << oneColumn;
    EXPECT_EQ(oneColumn, Line(file.piped, file.warning));
}

// Ctrl+Z: the line is cleared before the converter stops, so the shell's
// "Stopped" starts on an empty line; continued, it is drawn again (its
// output held until then, so there is work left to draw it for).
TEST(ConverterProgress, ClearsTheLineBeforeAStopAndDrawsItAgainAfter)
{
    CutOffFile file;
    std::string beforeStop;
    bool stopped = false;
    HeldOutput output;
    RunResult r;
    const std::string err = RunOnTerminal(
        {file.piped, "-"}, file.bytes, r, 0,
        [&](int master, pid_t pid, std::string& text) {
            ::kill(pid, SIGTSTP);
            for (int i = 0; i < 2000 && !stopped; ++i) {
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string pidField, name, state;
                stat >> pidField >> name >> state;
                stopped = state == "T";
                std::this_thread::sleep_for(5ms);
            }
            // Everything written before the stop, without waiting for more.
            pollfd ready{master, POLLIN, 0};
            char buffer[4096];
            while (::poll(&ready, 1, 100) == 1) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(got));
            }
            beforeStop = text;
            ::kill(pid, SIGCONT);
            output.Release();
        },
        80, true, &output);
    ASSERT_TRUE(stopped) << "the converter never stopped: " << err;
    ASSERT_EQ(r.exitStatus, 0) << err;
    EXPECT_TRUE(std::regex_search(beforeStop, std::regex("%[^\r]*\r +\r$"))) << "not cleared: " << beforeStop;
    EXPECT_NE(err.find('%', beforeStop.size()), std::string::npos) << "not drawn again: " << err;
}

// Not on a terminal, not a byte more: a pipe and a file get what they got
// before there was progress.
TEST(ConverterProgress, WritesNothingNewWhenStandardErrorIsAPipe)
{
    CutOffFile file;
    Pipe pipe;
    HeldInput input(std::string(file.bytes.begin(), file.bytes.end()), kLineDue);
    RunOptions options;
    options.standardInput = input.ReadEnd();
    options.standardError = pipe.fds[1];
    const Child child = Start(ConverterPath(), {file.piped, file.dir / "out.bin"}, options);
    input.CloseReadEnd();
    EXPECT_EQ(Wait(child).exitStatus, 0);
    EXPECT_EQ(pipe.ReadAll(), Line(file.piped, file.warning));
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
    options.environment = {std::string(side::kVariable) + "=3"};
    const RunResult r = RunConverter(args, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err);

    std::vector<side::Line> lines;
    for (const std::string& text : SplitLines(pipe.ReadAll())) {
        const std::optional<side::Line> line = side::Parse(text);
        ASSERT_TRUE(line) << text;
        lines.push_back(*line);
    }
    std::vector<double> shares;
    for (; shares.size() < lines.size() && std::holds_alternative<side::Progress>(lines[shares.size()]);) {
        shares.push_back(std::get<side::Progress>(lines[shares.size()]).share);
    }
    ASSERT_GE(shares.size(), 2u);
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    ASSERT_EQ(lines.size(), shares.size() + 2);
    const auto* warning = std::get_if<side::Warning>(&lines[shares.size()]);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, file.warning);
    const auto* report = std::get_if<side::Report>(&lines[shares.size() + 1]);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->milliseconds, 37500u);
    EXPECT_EQ(report->bytes, 150000u);
    // "in.wav: 0:37.50 of sound, 150,000 bytes, 27.4 dB; gain +4.4 dB" on
    // standard output.
    const std::string snr = std::regex_replace(plain.out, std::regex("^.*bytes, ([0-9.]+) dB(;.*)?\n$"), "$1");
    ASSERT_TRUE(report->signalToNoiseDb);
    EXPECT_NEAR(*report->signalToNoiseDb, std::stod(snr), 1e-9);
}

TEST(ConverterProgress, SaysNothingOnTheSideChannelOfAFailureAndOutlivesItsReader)
{
    CutOffFile file;
    {
        Pipe pipe;
        RunOptions options;
        options.descriptor3 = pipe.fds[1];
        options.environment = {std::string(side::kVariable) + "=3"};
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
    options.environment = {std::string(side::kVariable) + "=3"};
    const RunResult r = RunConverter({"--fast", file.dir / "in.wav", file.dir / "out.bin"}, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, Line(file.dir / "in.wav", file.warning));
    EXPECT_EQ(ReadFile(file.dir / "out.bin").size(), CutOffFile::kSamples / 2);
}

// A side channel that would write into standard output, standard error or
// the output, by whatever name it came, is refused before any work: its
// lines would land among the data.
TEST(ConverterProgress, RefusesASideChannelThatIsStandardOutputOrErrorOrTheOutput)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    const std::string in = dir / "in.wav";
    const std::string out = dir / "out.bin";
    const std::string channel = "tonvelk.exe: TONVELK_PROGRESS_FD=3 is the same file as ";
    const std::string own = "; give it a descriptor of its own\n";
    const struct {
        const char* name;
        std::string redirection;  // for descriptor 3, as a shell writes it
        Names args;
        std::string err;
    } cases[] = {
        {"a copy of standard output",
         "3>&1",
         {in, "-"},
         channel + "standard output, where its lines would land among what the converter writes there" + own},
        {"standard output opened anew",
         "3>/dev/stdout",
         {"--report", in, out},
         channel + "standard output, where its lines would land among what the converter writes there" + own},
        {"a copy of standard error",
         "3>&2",
         {in, out},
         channel + "standard error, where its lines would land among what the converter writes there" + own},
        {"the output itself",
         "3>" + out,
         {in, out},
         channel + "the output " + out + ", where its lines would land in the data" + own},
        {"a batch's output",
         "3>" + in + ".bin",
         {"--batch", in},
         channel + "the output " + in + ".bin, where its lines would land in the data" + own},
    };
    for (const auto& c : cases) {
        Names args = {"-c", "exec \"$0\" \"$@\" " + c.redirection, ConverterPath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions options;
        options.environment = {"TONVELK_PROGRESS_FD=3"};
        const RunResult r = fixtures::Run("sh", args, options);
        EXPECT_EQ(r.exitStatus, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        std::filesystem::remove(out);
        std::filesystem::remove(in + ".bin");
    }
}

// A reader that never reads: its pipe fills, and the conversion goes on as
// if it were not there, ending in its normal time with its normal outcome.
TEST(ConverterProgress, NeverWaitsForASideChannelThatIsNotRead)
{
    CutOffFile file;
    for (const Names& args : {Names{"--fast", "--normalize", file.dir / "in.wav", file.dir / "out.bin"},
                              Names{"--batch", "--fast", "--report", file.dir / "in.wav"}}) {
        Pipe pipe;
        // Full before the converter starts.
        ::fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, 'x');
        while (::write(pipe.fds[1], filler.data(), filler.size()) > 0) {
        }
        ::fcntl(pipe.fds[1], F_SETFL, 0);
        RunOptions options;
        options.descriptor3 = pipe.fds[1];
        options.environment = {"TONVELK_PROGRESS_FD=3"};
        const Child child = Start(ConverterPath(), args, options);
        std::atomic<bool> ended = false;
        std::thread bound([&] {
            for (int i = 0; i < 600 && !ended; ++i) {
                std::this_thread::sleep_for(100ms);
            }
            if (!ended) {
                ::kill(child.pid, SIGKILL);  // stalled: fail rather than hang
            }
        });
        const RunResult r = Wait(child);
        ended = true;
        bound.join();
        EXPECT_EQ(r.exitStatus, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, Line(file.dir / "in.wav", file.warning));
        EXPECT_EQ(ReadFile(args[0] == "--batch" ? file.dir / "in.wav.bin" : file.dir / "out.bin").size(),
                  CutOffFile::kSamples / 2);
    }
}

// A slow reader misses only intermediate shares: a dropped line is made up
// for as soon as there is room, and the last share comes through.
TEST(SideChannelWriter, DropsWhatDoesNotFitAndCatchesUpWithTheLatestShare)
{
    Pipe pipe;
    ::fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t wrote; (wrote = ::write(pipe.fds[1], filler.data(), filler.size())) > 0;) {
        filled += static_cast<std::size_t>(wrote);
    }
    const auto start = SideChannelWriter::Clock::now();
    SideChannelWriter channel(pipe.fds[1]);
    channel.Progress(0.2, start);  // full: dropped
    channel.Warning("warning: dropped too");
    for (std::size_t left = filled; left > 0;) {
        char buffer[4096];
        left -= static_cast<std::size_t>(::read(pipe.fds[0], buffer, std::min(left, sizeof buffer)));
    }
    channel.Progress(0.3, start + 10ms);  // owed: at once, though not yet due
    channel.Progress(0.4, start + 20ms);  // not due
    channel.Progress(1.0, start + 30ms);
    EXPECT_EQ(pipe.ReadAll(), "progress 0.3\n"
                              "progress 1\n");
}

}  // namespace
}  // namespace tonvelk
