// A signal that ends the converter mid-conversion leaves no temporary file
// and the old output as it was; the converter still ends by that signal, so
// a shell sees 128 + its number. SIGKILL cannot be caught: it leaves nothing
// only because the file being written has no name yet (O_TMPFILE).

#include "system/SignalCleanup.h"
#include "system/linux/TemporaryFiles.h"
#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// The converter at work on a sparse gigabyte of silence (minutes at the
// default setting, no disk), writing over an existing out.bin; or with
// `batch` files, a --batch run on as many such files, in1.wav to inN.wav,
// two at once, each writing over an existing inN.wav.bin.
class Conversion {
public:
    explicit Conversion(const RunOptions& options = {}, int batch = 0)
    {
        Bytes head = Wav({{"fmt ", FormatBody()}, {"data", {}, 1u << 30}});
        head.resize(44);
        Names args;
        for (int i = 1; i <= std::max(batch, 1); ++i) {
            const std::string in = batch == 0 ? "in.wav" : "in" + std::to_string(i) + ".wav";
            WriteFile(dir / in, head);
            ::truncate((dir / in).c_str(), (1 << 30) + 44);
            const std::string out = batch == 0 ? "out.bin" : in + ".bin";
            WriteFile(dir / out, kPrevious);
            args.push_back(dir / in);
            before.push_back(in);
            before.push_back(out);
        }
        if (batch == 0) {
            args.push_back(dir / "out.bin");
        } else {
            args.insert(args.begin(), {"--batch", "--jobs", "2"});
        }
        std::sort(before.begin(), before.end());
        child = Start(ConverterPath(), args, options);
    }

    // Waits, within a bound, until the converter has `count` temporary files
    // open: descriptors of files in the folder other than the inputs, named
    // or not.
    bool Writing(std::size_t count = 1) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (TemporaryFilesOpen() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TempDir dir;
    Names before;  // what the folder held before the run
    Child child;

private:
    std::size_t TemporaryFilesOpen() const
    {
        namespace fs = std::filesystem;
        const std::string folder = dir.Path().string() + "/";
        std::error_code error;
        std::size_t open = 0;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/fd", error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (!error && target.starts_with(folder) && !target.ends_with(".wav")) {
                ++open;
            }
        }
        return open;
    }
};

// Whether files in `folder` can be made without a name: only then can the
// converter leave nothing behind when it is killed outright.
bool UnnamedFilesIn(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

class ConverterEndedBy : public testing::TestWithParam<int> { };

TEST_P(ConverterEndedBy, RemovesItsTemporaryFileAndKeepsTheOldOutput)
{
    const int signal = GetParam();
    Conversion conversion;
    ASSERT_TRUE(conversion.Writing()) << "the converter never started writing";
    if (signal == SIGKILL && !UnnamedFilesIn(conversion.dir.Path())) {
        ::kill(conversion.child.pid, signal);
        Wait(conversion.child);
        GTEST_SKIP() << "this file system makes no unnamed files: SIGKILL leaves the named temporary file";
    }
    ::kill(conversion.child.pid, signal);
    const RunResult r = Wait(conversion.child);

#if defined(__SANITIZE_ADDRESS__)
    // In the sanitizer build, the sanitizer's own handler for these faults
    // runs after ours, reports and exits.
    const bool sanitizerReports = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE;
#else
    const bool sanitizerReports = false;
#endif
    if (sanitizerReports) {
        EXPECT_NE(r.exitStatus, 0);
    } else {
        EXPECT_EQ(r.signal, signal) << "exit status " << r.exitStatus << ": " << r.err;
    }
    EXPECT_EQ(conversion.dir.Entries(), conversion.before);
    EXPECT_EQ(ReadFile(conversion.dir / "out.bin"), kPrevious);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConverterEndedBy,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                         SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGKILL),
                         [](const testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

// Under nohup SIGHUP stays ignored. Both signals are pending together and
// the lower-numbered one is delivered first, so a SIGHUP that was not ignored
// would end it before SIGTERM.
TEST(ConverterIgnoredSignal, StaysIgnored)
{
    RunOptions options;
    options.ignoredSignals = {SIGHUP};
    Conversion conversion(options);
    ASSERT_TRUE(conversion.Writing()) << "the converter never started writing";
    ::kill(conversion.child.pid, SIGHUP);
    ::kill(conversion.child.pid, SIGTERM);
    const RunResult r = Wait(conversion.child);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(conversion.dir.Entries(), conversion.before);
}

// A batch ended by a signal leaves no temporary file of any conversion under
// way, and every old output as it was.
TEST(ConverterBatchEndedBy, RemovesTheTemporaryFilesOfEveryConversion)
{
    Conversion conversion({}, 3);
    ASSERT_TRUE(conversion.Writing(2)) << "the converter never had two conversions writing";
    ::kill(conversion.child.pid, SIGTERM);
    const RunResult r = Wait(conversion.child);
    EXPECT_EQ(r.signal, SIGTERM) << "exit status " << r.exitStatus << ": " << r.err;
    EXPECT_EQ(conversion.dir.Entries(), conversion.before);
    for (const char* out : {"in1.wav.bin", "in2.wav.bin", "in3.wav.bin"}) {
        EXPECT_EQ(ReadFile(conversion.dir / out), kPrevious) << out;
    }
}

// A batch of many small files, eight at once, ended at any moment: from the
// signal on no conversion makes or names a temporary file, and every one
// made is removed, also where the files have names from the start (here:
// without /proc, which naming an unnamed file needs).
class ConverterBatchEndedAnyTime : public testing::TestWithParam<bool> { };

TEST_P(ConverterBatchEndedAnyTime, LeavesNoTemporaryFile)
{
    const bool unnamed = GetParam();
    if (!unnamed && (!OnPath("unshare") || fixtures::Run("unshare", {"--mount", "true"}).exitStatus != 0)) {
        GTEST_SKIP() << "no private mount namespace here to hide /proc in";
    }
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "in").c_str(), 0755), 0);
    Names args = {"--batch", "--fast", "--jobs", "8", "--into", dir / "out"};
    for (int i = 0; i < 500; ++i) {
        const std::string name = dir / ("in/" + std::to_string(i) + ".wav");
        WriteFile(name, PcmWav(kKnownSamples));
        args.push_back(name);
    }
    Names command = {"--mount", "--propagation", "private", "sh", "-c", "mount -t tmpfs none /proc && exec \"$@\"",
                     "sh",      ConverterPath()};
    command.insert(command.end(), args.begin(), args.end());
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
        const Child child = unnamed ? Start(ConverterPath(), args) : Start("unshare", command);
        // Once the first outputs are there, a little later each round.
        while (dir.Entries("out").size() < 2 && ::kill(child.pid, 0) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        ::kill(child.pid, SIGTERM);
        const RunResult r = Wait(child);
        const Names left = dir.Entries("out");
        EXPECT_TRUE(
            std::none_of(left.begin(), left.end(), [](const std::string& n) { return n.starts_with(".tonvelk-"); }))
            << "round " << round << ": " << testing::PrintToString(left);
        if (r.signal == 0) {
            EXPECT_EQ(left.size(), 500u) << "finished before the signal, so all converted: " << r.err;
        }
        std::filesystem::remove_all(dir / "out");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ConverterBatchEndedAnyTime, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "unnamed_at_first" : "named_from_the_start");
                         });

// Conversions on several threads each have a temporary file: a signal
// removes every one registered, in whichever folder, and none forgotten.
TEST(SignalCleanup, RemovesEveryRegisteredTemporaryFile)
{
    TempDir dir;
    for (const char* folder : {"a", "b"}) {
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RemoveTemporaryFileOnSignals();
        const int a = ::open((dir / "a").c_str(), O_PATH | O_DIRECTORY);
        const int b = ::open((dir / "b").c_str(), O_PATH | O_DIRECTORY);
        for (const auto& [folder, name] : {std::pair{a, ".tonvelk-one"}, {b, ".tonvelk-two"}, {b, "kept"}}) {
            ::close(::openat(folder, name, O_WRONLY | O_CREAT, 0600));
        }
        std::vector<int> slots;
        {
            SignalsBlocked blocked;
            slots = {RegisterTemporaryFile(a, ".tonvelk-one"), RegisterTemporaryFile(b, ".tonvelk-two"),
                     RegisterTemporaryFile(b, "kept")};
            ForgetTemporaryFile(slots[2]);
        }
        const bool distinct = slots[0] >= 0 && slots[1] >= 0 && slots[0] != slots[1];
        ::raise(distinct ? SIGTERM : SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "each file has a slot of its own";
    EXPECT_EQ(dir.Entries("a"), Names{});
    EXPECT_EQ(dir.Entries("b"), Names{"kept"});
}

}  // namespace
}  // namespace tonvelk
