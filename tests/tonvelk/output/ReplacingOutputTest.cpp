// How the built tonvelk.exe replaces its output: a symbolic link replaced,
// not followed; the usual permissions; nothing left by a full disk or a
// file-size limit; a read-only folder; two converters on one output.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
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
        struct stat info { };
        ASSERT_EQ(::lstat((dir / "out.bin").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.target;
        EXPECT_EQ(ReadFile(dir / "out.bin"), kKnownBytes);
        EXPECT_EQ(ReadFile(dir / "victim"), kPrevious);
        EXPECT_EQ(ReadFile(dir / "in.wav"), PcmWav(kKnownSamples));
    }
}

// An existing OUTPUT that is a sound file or a link is most likely named by
// mistake: refused unless --force. A .bin (what the window writes), a file
// of any other bytes, and for --decode its own plain WAV, are replaced.
TEST(Converter, ReplacesNoSoundFileOrLinkAtTheOutputWithoutForce)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    WriteFile(dir / "in.bin", kKnownBytes);
    const Bytes sound = PcmWav(SpeechLike(800));
    // At 44100 Hz: not the plain 8000 Hz WAV --decode writes.
    Bytes other = sound;
    other[24] = 0x44, other[25] = 0xAC;
    const Bytes decoded = [&] {
        EXPECT_EQ(RunConverter({"--decode", dir / "in.bin", dir / "made.wav"}).exitStatus, 0);
        return ReadFile(dir / "made.wav");
    }();
    const std::string refused = ", which the output would replace; add --force to replace it, or name another OUTPUT";
    const struct {
        Names options;
        const char* output;
        Bytes existing;  // empty: a link to in.wav
        std::string reason;  // empty: replaced
    } cases[] = {
        {{"--fast"}, "victim.wav", sound, "it is a sound file" + refused},
        {{"--fast"}, "victim", sound, "it is a sound file" + refused},
        {{"--fast"},
         "link.out",
         {},
         "it is a symbolic link" + std::string(", which the output would replace rather than "
                                               "write through; add --force to replace it, or "
                                               "name another OUTPUT")},
        {{"--decode"}, "victim.wav", other, "it is a sound file" + refused},
        {{"--fast", "--force"}, "victim.wav", sound, ""},
        {{"--fast", "--force"}, "link.out", {}, ""},
        {{"--fast"}, "victim.bin", sound, ""},
        {{"--fast"}, "victim.BIN", sound, ""},
        {{"--fast"}, "notes", kPrevious, ""},
        {{"--decode"}, "again.wav", decoded, ""},
        {{"--decode"}, "short", kPrevious, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string output = dir / c.output;
        if (c.existing.empty()) {
            ASSERT_EQ(::symlink("in.wav", output.c_str()), 0);
        } else {
            WriteFile(output, c.existing);
        }
        Names args = c.options;
        const bool decode = c.options[0] == "--decode";
        const std::string input = decode ? dir / "in.bin" : dir / "in.wav";
        args.insert(args.end(), {input, output});
        const RunResult r = RunConverter(args);
        struct stat info { };
        ASSERT_EQ(::lstat(output.c_str(), &info), 0);
        if (c.reason.empty()) {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(ReadFile(output), decode ? decoded : kKnownBytes);
        } else {
            EXPECT_EQ(r.exitStatus, 4);
            EXPECT_EQ(r.err, Line(input, "cannot write " + output + ": " + c.reason));
            EXPECT_EQ(S_ISLNK(info.st_mode), c.existing.empty());
            EXPECT_EQ(ReadFile(output), c.existing.empty() ? PcmWav(kKnownSamples) : c.existing);
        }
        ::unlink(output.c_str());
    }
}

// A batch's output that was not there when it began is its own: one that
// appears while the batch runs is not replaced, however it came (checked at
// the rename itself, not before the work).
TEST(Converter, BatchReplacesNoOutputThatAppearedWhileItRan)
{
    TempDir dir;
    // Long enough to fill a pipe: the first output waits for its reader.
    WriteFile(dir / "a.wav", PcmWav(SpeechLike(8000 * 40)));
    WriteFile(dir / "b.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(::mkfifo((dir / "a.wav.bin").c_str(), 0600), 0);
    const int reader = ::open((dir / "a.wav.bin").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Child child = Start(ConverterPath(), {"--batch", "--fast", "--jobs", "1", dir / "a.wav", dir / "b.wav"});
    // The first bytes in the pipe: the batch has begun, b.wav not yet.
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1);
    WriteFile(dir / "b.wav.bin", kPrevious);
    std::array<char, 65536> block;
    while (::poll(&ready, 1, 60000) == 1 && ::read(reader, block.data(), block.size()) > 0) {
    }
    ::close(reader);
    const RunResult r = Wait(child);
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.err, Line(dir / "b.wav", "cannot write " + dir / "b.wav.bin" +
                                             ": a file of that name appeared while it was written, and a batch never "
                                             "replaces a file that appears while it runs; convert that one again on "
                                             "its own") +
                         "tonvelk.exe: 1 of 2 files were not converted\n");
    EXPECT_EQ(ReadFile(dir / "b.wav.bin"), kPrevious);
    EXPECT_EQ(dir.Entries(), (Names{"a.wav", "a.wav.bin", "b.wav", "b.wav.bin"}));
}

TEST(Converter, GivesANewOutputTheUsualPermissions)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(RunConverter({dir / "in.wav", dir / "out.bin"}).exitStatus, 0);
    struct stat info { };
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
    } cases[] = {{{dir / "in.wav", dir / "out"}, dir / "out"},
                 {{"--decode", dir / "in.bin", dir / "out"}, dir / "out"}};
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
