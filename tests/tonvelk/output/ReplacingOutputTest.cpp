// How the built tonvelk.exe replaces its output: a symbolic link replaced,
// not followed; the usual permissions; nothing left by a full disk or a
// file-size limit; a read-only folder; two converters on one output.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

RunOptions WithFileSizeLimit(unsigned long long bytes)
{
    RunOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

RunOptions AsUnprivilegedUser()
{
    RunOptions options;
    options.asUnprivilegedUser = true;
    return options;
}

// --- How the output is replaced ---------------------------------------------------

TEST(Converter, ReplacesASymlinkAtTheOutputInsteadOfFollowingIt)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    WriteFile(dir / "victim", kPrevious);
    const struct {
        const char* target;
    } cases[] = {{"victim"}, {"in.wav"}, {"nowhere"}};
    for (const auto& c : cases) {
        ::unlink((dir / "out.bin").c_str());
        ASSERT_EQ(::symlink(c.target, (dir / "out.bin").c_str()), 0);
        const RunResult r = RunConverter({"--fast", dir / "in.wav", dir / "out.bin"});
        EXPECT_EQ(r.exitStatus, 0) << c.target << ": " << r.err;
        struct stat info {};
        ASSERT_EQ(::lstat((dir / "out.bin").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.target;
        EXPECT_EQ(ReadFile(dir / "out.bin"), kKnownBytes);
        EXPECT_EQ(ReadFile(dir / "victim"), kPrevious);
        EXPECT_EQ(ReadFile(dir / "in.wav"), PcmWav(kKnownSamples));
    }
}

TEST(Converter, GivesANewOutputTheUsualPermissions)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(RunConverter({dir / "in.wav", dir / "out.bin"}).exitStatus, 0);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "out.bin").c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(Converter, ReportsAFullDiskAndLeavesNothingBehind)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SpeechLike(20000)));
    // (0xA5: codes 5 and 10; a byte no text holds)
    WriteFile(dir / "in.bin", Bytes(10000, 0xA5));
    const struct {
        Names args;
        std::string output;
    } cases[] = {{{dir / "in.wav", dir / "out"}, dir / "out"}, {{"--decode", dir / "in.bin", dir / "out"}, dir / "out"}};
    for (const auto& c : cases) {
        for (bool existing : {false, true}) {
            if (existing) {
                WriteFile(c.output, kPrevious);
            }
            // A file-size limit makes writes fail past 4 KiB, as a full disk would.
            const RunResult r = RunConverter(c.args, WithFileSizeLimit(4096));
            EXPECT_EQ(r.exitStatus, 4) << "signal " << r.signal;
            EXPECT_EQ(r.err, Line(c.args[c.args.size() - 2], "cannot write " + c.output + ": File too large"));
            EXPECT_EQ(dir.Entries(), existing ? (Names{"in.bin", "in.wav", "out"}) : (Names{"in.bin", "in.wav"}));
            if (existing) {
                EXPECT_EQ(ReadFile(c.output), kPrevious);
                ::unlink(c.output.c_str());
            }
        }
    }
}

class ConverterPermissions : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = WhyPermissionsCannotBeTested(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // Let "nobody" reach the files when the test runs as root.
        ::chmod(dir.Path().c_str(), 0755);
    }

    TempDir dir;
};

TEST_F(ConverterPermissions, ReportsAReadOnlyOutputFolder)
{
    const std::string in = dir / "in.wav";
    WriteFile(in, PcmWav(kKnownSamples));
    ::chmod(in.c_str(), 0644);
    const std::string folder = dir / "read-only";
    ::mkdir(folder.c_str(), 0755);
    const std::string existing = folder + "/existing.bin";
    WriteFile(existing, kPrevious);
    ::chmod(existing.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);

    for (const std::string& out : {folder + "/new.bin", existing}) {
        const RunResult r = RunConverter({in, out}, AsUnprivilegedUser());
        EXPECT_EQ(r.exitStatus, 4);
        EXPECT_EQ(r.err, Line(in, "cannot write in " + folder + ": Permission denied"));
    }
    EXPECT_EQ(ReadFile(existing), kPrevious);
    EXPECT_EQ(dir.Entries("read-only"), (Names{"existing.bin"}));
}

TEST_F(ConverterPermissions, ReportsAnUnreadableInput)
{
    const std::string in = dir / "in.wav";
    WriteFile(in, PcmWav(kKnownSamples));
    ::chmod(in.c_str(), 0);
    const RunResult r = RunConverter({in, dir / "out.bin"}, AsUnprivilegedUser());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, Line(in, "cannot be read: Permission denied"));
    EXPECT_EQ(dir.Entries(), (Names{"in.wav"}));
}

// Two converters on one output: each writes its own temporary file and the
// renames happen one after the other, so one complete file remains.
TEST(Converter, TwoConvertersOnOneOutputLeaveOneCompleteFile)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SpeechLike(400000)));
    // --fast: quick enough to repeat, and the output file is what counts here.
    ASSERT_EQ(RunConverter({"--fast", dir / "in.wav", dir / "expected.bin"}).exitStatus, 0);
    const Bytes expected = ReadFile(dir / "expected.bin");
    for (int round = 0; round < 5; ++round) {
        const Child a = Start(ConverterPath(), {"--fast", dir / "in.wav", dir / "out.bin"});
        const Child b = Start(ConverterPath(), {"--fast", dir / "in.wav", dir / "out.bin"});
        const RunResult ra = Wait(a);
        const RunResult rb = Wait(b);
        EXPECT_EQ(ra.exitStatus, 0) << ra.err;
        EXPECT_EQ(rb.exitStatus, 0) << rb.err;
        EXPECT_EQ(ReadFile(dir / "out.bin"), expected);
        EXPECT_EQ(dir.Entries(), (Names{"expected.bin", "in.wav", "out.bin"}));
    }
}

}  // namespace
}  // namespace tonvelk
