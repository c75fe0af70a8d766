// A signal that ends the converter mid-conversion leaves no temporary file
// and the old output as it was; the converter still ends by that signal, so
// a shell sees 128 + its number.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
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

    // Waits, within a bound, until `count` temporary files are there.
    bool Writing(std::size_t count = 1) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const Names names = dir.Entries();
            if (static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
                    return n.starts_with(".tonvelk-");
                })) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TempDir dir;
    Names before;  // what the folder held before the run
    Child child;
};

class ConverterEndedBy : public testing::TestWithParam<int> {};

TEST_P(ConverterEndedBy, RemovesItsTemporaryFileAndKeepsTheOldOutput)
{
    const int signal = GetParam();
    Conversion conversion;
    ASSERT_TRUE(conversion.Writing()) << "the converter never started writing";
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
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                         SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGABRT),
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

}  // namespace
}  // namespace tonvelk
