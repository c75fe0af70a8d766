// tonvelk.exe --batch: every file converted as a single run converts it,
// whatever else fails, with one line per failure and the report lines in the
// order the files were given.

#include "cli/BatchConversion.h"
#include "cli/BatchNames.h"
#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// How a clash's refusals end: with the way out.
const std::string kNeitherConverted =
    "; neither is converted: convert one of them on its own, or give them outputs of their own (--name, --into)";
const std::string kWriteElsewhere = "; write the outputs elsewhere with --into DIR";

Sound Tone(int rate, int channels, double seconds)
{
    Sound sound{rate, channels, {}};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            sound.frames.push_back(static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i) * (c + 1))));
        }
    }
    return sound;
}

// A set of files as users bring them: good ones of several formats, one cut
// off (it converts, with a warning), one damaged, one missing, and two of the
// same name in different folders.
struct FileSet {
    FileSet()
    {
        std::filesystem::create_directories(dir / "set");
        std::filesystem::create_directories(dir / "other");
        std::filesystem::create_directories(dir / "out");
        WriteFile(dir / "set/exact.wav", PcmWav(SpeechLike(16000)));
        WriteSound(dir / "set/music.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(44100, 2, 1.5));
        WriteSound(dir / "set/voice.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tone(22050, 1, 1.0));
        WriteFile(dir / "set/cut.wav", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(Chords(4000)), 0xFFFFFFFFu}}));
        WriteFile(dir / "set/damaged.wav", Wav({{"fmt ", FormatBody()}, {"LIST", Bytes(6), 5000}, {"data", {}}}));
        WriteFile(dir / "set/twin.wav", PcmWav(Chords(800)));
        WriteFile(dir / "other/twin.wav", PcmWav(Chords(900)));
    }

    std::string In(const std::string& name) const { return dir / name; }

    TempDir dir;
};

// A batch's files, in the order given, and whether it writes into the
// folder "out" (--into) or beside each file.
struct BatchCase {
    const char* name;
    Names files;
    bool into = false;
};

void PrintTo(const BatchCase& value, std::ostream* out)
{
    *out << value.name;
}

class ConverterBatch : public testing::TestWithParam<BatchCase> { };

TEST_P(ConverterBatch, ConvertsEachFileAsASingleRunWouldAndReportsEachFailure)
{
    const BatchCase& c = GetParam();
    FileSet set;
    const std::string twin1 = c.files[5];
    const std::string twin2 = c.files[6];

    // What single runs give, in a folder of their own.
    TempDir reference;
    std::string reports;
    Names converted;
    for (const std::string& file : c.files) {
        if (file == twin1 || file == twin2) {
            continue;
        }
        const std::string name = std::filesystem::path(file).filename().string() + ".bin";
        const RunResult single = RunConverter({"--trim", "--report", set.In(file), reference / name});
        if (single.exitStatus == 0) {
            reports += single.out;
            converted.push_back(name);
        }
    }
    ASSERT_EQ(converted.size(), 4u);

    const auto output = [&](const std::string& file) {
        return c.into ? set.In("out/" + std::filesystem::path(file).filename().string() + ".bin")
                      : set.In(file) + ".bin";
    };
    const std::string expectedErr =
        Line(set.In(c.files[2]), "is damaged: its 'LIST' chunk runs past the end of the file") +
        Line(set.In(c.files[3]), "cannot be read: No such file or directory") +
        Line(set.In(c.files[4]), "warning: the data chunk claims 4294967295 bytes but the file holds only 8000; "
                                 "converting the 4000 whole samples present") +
        Line(set.In(twin1),
             "would write " + output(twin1) + ", as " + set.In(twin2) + " would too" + kNeitherConverted) +
        Line(set.In(twin2),
             "would write " + output(twin2) + ", as " + set.In(twin1) + " would too" + kNeitherConverted) +
        "tonvelk.exe: 4 of 8 files were not converted\n";

    for (const Names& jobs : {Names{}, Names{"--jobs", "1"}, Names{"--jobs", "3"}}) {
        SCOPED_TRACE(jobs.empty() ? "default jobs" : "--jobs " + jobs[1]);
        Names args = {"--batch", "--trim", "--report"};
        if (c.into) {
            args.insert(args.end(), {"--into", set.In("out")});
        }
        args.insert(args.end(), jobs.begin(), jobs.end());
        for (const std::string& file : c.files) {
            args.push_back(set.In(file));
        }
        const RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, 3) << "the highest status among the failures: a damaged file's";
        EXPECT_EQ(r.out, reports) << "in the order given";
        EXPECT_EQ(r.err, expectedErr);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string name = std::filesystem::path(c.files[i]).filename().string() + ".bin";
            if (std::find(converted.begin(), converted.end(), name) != converted.end()) {
                EXPECT_EQ(ReadFile(output(c.files[i])), ReadFile(reference / name)) << c.files[i];
                std::filesystem::remove(output(c.files[i]));
            }
        }
        // Nothing else written: no output of a failure, no temporary file.
        EXPECT_EQ(set.dir.Entries("out"), Names{});
        EXPECT_EQ(set.dir.Entries("set"),
                  (Names{"cut.wav", "damaged.wav", "exact.wav", "music.flac", "twin.wav", "voice.ogg"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ConverterBatch,
                         testing::Values(
                             // The good ones among the failures; the last two would write one output.
                             BatchCase{"beside_each_input",
                                       {"set/music.flac", "set/exact.wav", "set/damaged.wav", "set/missing.wav",
                                        "set/cut.wav", "set/twin.wav", "set/../set/twin.wav", "set/voice.ogg"}},
                             BatchCase{"into_a_folder",
                                       {"set/music.flac", "set/exact.wav", "set/damaged.wav", "set/missing.wav",
                                        "set/cut.wav", "set/twin.wav", "other/twin.wav", "set/voice.ogg"},
                                       true}),
                         [](const testing::TestParamInfo<BatchCase>& p) { return std::string(p.param.name); });

// Which files a batch refuses before any work, and why: one output written
// twice, however the paths are spelled, or an input written over.
// The files a batch of `inputs` would write, as the program names them.
std::vector<BatchFile> FilesOf(const std::vector<std::string>& inputs, const std::string& into)
{
    std::vector<BatchFile> files;
    for (const BatchEntry& entry : BatchEntries(inputs, {into})) {
        files.push_back(entry.file);
    }
    return files;
}

TEST(BatchClashes, RefuseBothFilesOfEveryClash)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    const std::string a = dir / "a";
    const struct {
        const char* name;
        Names inputs;
        std::string into;
        Names refused;  // the reasons, "" for a file that may be converted
    } cases[] = {
        {"distinct", {a + "/x.wav", a + "/y.wav", dir / "b/x.wav"}, "", {"", "", ""}},
        {"named_twice",
         {a + "/x.wav", a + "/y.wav", a + "/../a/./x.wav"},
         "",
         {"would write " + a + "/x.wav.bin, as " + a + "/../a/./x.wav would too" + kNeitherConverted, "",
          "would write " + a + "/../a/./x.wav.bin, as " + a + "/x.wav would too" + kNeitherConverted}},
        {"same_name_into_one_folder",
         {a + "/x.wav", dir / "b/x.wav"},
         dir / "b",
         {"would write " + (dir / "b/x.wav.bin") + ", as " + (dir / "b/x.wav") + " would too" + kNeitherConverted,
          "would write " + (dir / "b/x.wav.bin") + ", as " + a + "/x.wav would too" + kNeitherConverted}},
        {"output_is_another_input",
         {a + "/x.wav.bin", a + "/x.wav"},
         "",
         {"would be written over by the output of " + a + "/x.wav; neither is converted" + kWriteElsewhere,
          "would write over " + a + "/x.wav.bin, which is to be converted too; neither is" + kWriteElsewhere}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchClashes(FilesOf(c.inputs, c.into)), c.refused) << c.name;
    }
}

// The same place by other names: two folders given as files are no clash
// (each fails on its own), a bind mount of a folder is that folder, and two
// outputs that are links to one FIFO would interleave their data.
TEST(BatchClashes, KnowTheSamePlaceByFileIdentity)
{
    TempDir dir;
    for (const char* folder : {"a", "b", "bm", "f"}) {
        std::filesystem::create_directories(dir / folder);
    }
    const std::string a = dir / "a";
    const std::string bm = dir / "bm";
    ASSERT_EQ(::mkfifo((dir / "f/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", dir / "f/p.wav.bin");
    std::filesystem::create_symlink("fifo", dir / "f/q.wav.bin");
    WriteFile(dir / "a/y.bin", Bytes(4));
    std::filesystem::create_hard_link(dir / "a/y.bin", dir / "b/z.bin");
    const bool mounted = ::mount(a.c_str(), bm.c_str(), nullptr, MS_BIND, nullptr) == 0;
    const struct {
        const char* name;
        Names inputs;
        std::string into;
        Names refused;
        bool needsMount = false;
    } cases[] = {
        {"two_folders_into_one", {a + "/", dir / "b/"}, dir / "out", {"", ""}},
        {"links_to_one_fifo",
         {dir / "f/p.wav", dir / "f/q.wav"},
         "",
         {"would write " + (dir / "f/p.wav.bin") + ", as " + (dir / "f/q.wav") + " would too" + kNeitherConverted,
          "would write " + (dir / "f/q.wav.bin") + ", as " + (dir / "f/p.wav") + " would too" + kNeitherConverted}},
        {"output_is_a_hard_link_of_an_input",
         {dir / "b/z", a + "/y.bin"},
         "",
         {"would write over " + a + "/y.bin, which is to be converted too; neither is" + kWriteElsewhere,
          "would be written over by the output of " + (dir / "b/z") + "; neither is converted" + kWriteElsewhere}},
        {"one_output_through_a_bind_mount",
         {a + "/x.wav", bm + "/x.wav"},
         "",
         {"would write " + a + "/x.wav.bin, as " + bm + "/x.wav would too" + kNeitherConverted,
          "would write " + bm + "/x.wav.bin, as " + a + "/x.wav would too" + kNeitherConverted},
         true},
        {"an_input_through_a_bind_mount",
         {a + "/y", bm + "/y.bin"},
         "",
         {"would write over " + bm + "/y.bin, which is to be converted too; neither is" + kWriteElsewhere,
          "would be written over by the output of " + a + "/y; neither is converted" + kWriteElsewhere},
         true},
    };
    for (const auto& c : cases) {
        if (c.needsMount && !mounted) {
            continue;  // no bind mounts here
        }
        EXPECT_EQ(BatchClashes(FilesOf(c.inputs, c.into)), c.refused) << c.name;
    }
    if (mounted) {
        ::umount2(bm.c_str(), MNT_DETACH);
    }
}

// Under a limit on memory that one run fits in many times over, every file
// of a batch converts, eight at once: the threads have small stacks and take
// arenas of their own only where the limit leaves room, so the batch needs
// about one run's memory a job. Under a limit that one run just fits, one
// for each processor at once convert too: those that run out of memory
// beside others are converted again alone at the end. (The sanitizers
// reserve terabytes of address space: no limit there.)
TEST(ConverterBatch, ConvertsEveryFileUnderAMemoryLimitThatEachFits)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under ulimit -v";
#endif
    const unsigned processors = std::max(std::thread::hardware_concurrency(), 1u);
    const struct {
        unsigned jobs;
        unsigned long long limit;
    } cases[] = {{8, 64ull << 20}, {processors, 18ull << 20}};
    for (const auto& [jobs, limit] : cases) {
        SCOPED_TRACE(jobs);
        TempDir dir;
        Names args = {"--batch", "--normalize", "--jobs", std::to_string(jobs), "--into", dir / "out"};
        std::filesystem::create_directories(dir / "out");
        for (unsigned i = 0; i < jobs; ++i) {
            const std::string name = dir / ("in" + std::to_string(i) + ".wav");
            WriteSound(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tone(44100, 2, 2.0));
            args.push_back(name);
        }
        RunOptions options;
        options.addressSpaceLimit = limit;
        const RunResult r = RunConverter(args, options);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.Entries("out").size(), jobs);
    }
}

// --report prints into standard output: a file whose output is standard
// output's file is refused, however it is named, and standard output
// elsewhere, even a file named OUTPUT, takes the report as in a single run.
TEST(ConverterBatch, RefusesAnOutputThatIsStandardOutputsFileWithReport)
{
    TempDir dir;
    WriteFile(dir / "a.wav", PcmWav(kKnownSamples));
    const std::string a = dir / "a.wav";
    for (const std::string& name : {std::string("a.wav.bin"), std::string("link.bin")}) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, kPrevious);
        if (name == "link.bin") {
            std::filesystem::remove(dir / "a.wav.bin");
            std::filesystem::create_symlink("/dev/stdout", dir / "a.wav.bin");
        }
        RunOptions options;
        options.standardOutputPath = dir / name;
        const RunResult r = RunConverter({"--batch", "--report", a}, options);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, Line(a, "would write " + a +
                                     ".bin, the file standard output writes into, where --report "
                                     "prints; it is not converted") +
                             "tonvelk.exe: 1 of 1 files were not converted\n");
        EXPECT_EQ(ReadFile(dir / name), kPrevious);
        std::filesystem::remove(dir / "a.wav.bin");
        std::filesystem::remove(dir / name);
    }
    WriteFile(dir / "OUTPUT", {});
    RunOptions options;
    options.standardOutputPath = dir / "OUTPUT";
    const RunResult r = RunConverter({"--batch", "--fast", "--report", a}, options);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes report = ReadFile(dir / "OUTPUT");
    EXPECT_EQ(std::string(report.begin(), report.end()), a + ": 0:00.00 of sound, 5 bytes, 0.4 dB\n");
    EXPECT_EQ(ReadFile(dir / "a.wav.bin"), kKnownBytes);
}

TEST(ConverterBatch, ConvertsOneFileAndSaysNothingWhenAllIsWell)
{
    TempDir dir;
    WriteFile(dir / "-in.wav", PcmWav(kKnownSamples));
    // "--" ends the options in a single run too, where the paths follow it.
    for (const Names& args :
         {Names{"--batch", "--fast", "--", "-in.wav"}, Names{"--fast", "--", "-in.wav", "-in.wav.bin"}}) {
        const RunResult r = RunConverter(args, [&] {
            RunOptions options;
            options.workingDirectory = dir.Path().string();
            return options;
        }());
        EXPECT_EQ(r.exitStatus, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(dir / "-in.wav.bin"), kKnownBytes);
        std::filesystem::remove(dir / "-in.wav.bin");
    }
}

TEST(ConverterBatch, RejectsAWrongCommandLine)
{
    const std::string usage = "usage: tonvelk.exe --batch [OPTION...] FILE... (see tonvelk.exe --help)\n";
    const std::string single = "usage: tonvelk.exe [OPTION...] INPUT OUTPUT (see tonvelk.exe --help)\n";
    const struct {
        Names args;
        std::string err;
    } cases[] = {
        {{"--batch"}, "--batch needs at least one FILE; " + usage},
        {{"--batch", "--fast"}, "--batch needs at least one FILE; " + usage},
        {{"--batch", "--jobs", "0", "a.wav"}, "--jobs takes a whole number from 1 to 64, not '0'; " + usage},
        {{"--batch", "--jobs", "65", "a.wav"}, "--jobs takes a whole number from 1 to 64, not '65'; " + usage},
        {{"--batch", "--jobs", "two", "a.wav"}, "--jobs takes a whole number from 1 to 64, not 'two'; " + usage},
        {{"--batch", "a.wav", "--into"}, "--into needs a folder; " + usage},
        {{"--batch", "--loud", "a.wav"}, "unknown option '--loud'; " + usage},
        // Values attached or optional, as in a single run.
        {{"--batch", "--trim", "-40", "a.wav"},
         "'-40' is not an option; --trim takes its value attached: --trim=-40; " + usage},
        {{"--batch", "--loudness=-90", "a.wav"},
         "--loudness takes a loudness in LUFS from -70 to 0, not '-90'; " + usage},
        {{"--batch", "--trim", "40", "a.wav"},
         "'40' is not an option; --trim takes its value attached, a number of decibels from -100 to 0, or peak-DB "
         "(--trim=-60, say); " +
             usage},
        {{"--batch", "--gain"}, "--gain needs a number of decibels from -100 to 100; " + usage},
        {{"--batch", "a.wav", "--help"}, "--help stands alone; run tonvelk.exe --help by itself; " + usage},
        {{"--batch", "--version", "a.wav"}, "--version stands alone; run tonvelk.exe --version by itself; " + usage},
        {{"--fast", "--batch", "a.wav", "b.wav"}, "--batch must be the first argument; " + single},
        {{"--into", "out", "a.wav", "b.wav"}, "--into goes only with --batch; " + single},
        {{"--jobs", "2", "a.wav", "b.wav"}, "--jobs goes only with --batch; " + single},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, "tonvelk.exe: " + c.err);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tonvelk
