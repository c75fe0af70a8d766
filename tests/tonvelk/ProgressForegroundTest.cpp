// The progress line of a single run names its file, and a run that is not
// in its terminal's foreground (started with & from a shell) draws none.

#include "support/Expected.h"
#include "support/HeldPipes.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <regex>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;
using namespace std::chrono_literals;

// The line is up within a second of the start: input held back that long
// makes the line due before any work is done, however fast the machine.
constexpr auto kLineDue = 1s;

// Runs the converter as a shell runs a job: in a session whose controlling
// terminal is a pseudo-terminal, standard error on it. With `background`,
// another process group of the session has the terminal's foreground.
// Standard input is `input`. Returns what the converter wrote there and its
// exit status.
std::pair<std::string, int> RunAsJob(const Names& arguments, bool background, HeldInput& input)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    std::vector<std::string> args = {ConverterPath()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        if (background) {
            // The foreground job: it waits, and goes with the session's
            // leader (the converter) on the hangup the terminal then gets.
            const pid_t holder = ::fork();
            if (holder == 0) {
                // The terminal and the input's write end (kept from the
                // test) go: the input must end when the test closes it.
                ::closefrom(3);
                ::setpgid(0, 0);
                ::pause();
                ::_exit(0);
            }
            ::setpgid(holder, holder);
            std::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(slave, holder);
            std::signal(SIGTTOU, SIG_DFL);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(input.ReadEnd(), 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(slave, 2) < 0) {
            ::_exit(125);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    input.CloseReadEnd();
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ProgressLineOfAJob, NamesItsFileInTheForegroundAndShowsNothingInTheBackground)
{
    TempDir dir;
    // The file is standard input, by a name of its own.
    std::filesystem::create_symlink("/dev/stdin", dir / "coin.wav");
    const Bytes wav = PcmWav(SpeechLike(8000 * 15));
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "in the foreground");
        HeldInput input(std::string(wav.begin(), wav.end()), kLineDue);
        const auto [err, status] = RunAsJob({dir / "coin.wav", dir / "coin.bin"}, background, input);
        EXPECT_EQ(status, 0) << err;
        if (background) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_TRUE(std::regex_search(err, std::regex("^\rcoin\\.wav: [0-9]+%, [0-9:]+ spent")))
                << "no progress line naming the file in: " << err;
        }
    }
}

}  // namespace
}  // namespace tonvelk
