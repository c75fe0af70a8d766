// --batch with folders among its FILEs, --recursive, --into folders made
// when missing, --name=append|replace and --decode: which files a folder
// stands for, where each output goes, and what is refused.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// How a clash's refusal ends: with the way out.
const std::string kNeitherConverted =
    "; neither is converted: convert one of them on its own, or give them outputs of their own (--name, --into)";

namespace fs = std::filesystem;

// Every file under `folder`, relative to it, sorted.
Names FilesUnder(const fs::path& folder)
{
    // Only regular files are listed, so a folder that is made or left empty doesn't show in the
    // result. The iterator gives no fixed order, and the callers compare whole lists with ==,
    // hence the sort.
    Names files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Half a second of mono sound (11025 frames at 22050 Hz). The sine moves 0.02 radians a frame,
// about 70 Hz, and peaks at 0.3, well inside full scale when it is written as 16-bit samples.
Sound Tone()
{
    Sound sound{22050, 1, {}};
    for (int i = 0; i < 11025; ++i) {
        sound.frames.push_back(static_cast<float>(0.3 * std::sin(0.02 * i)));
    }
    return sound;
}

// A folder of effects as users keep them: sounds of two formats, a text
// file, a file converted earlier, a hidden file and a subfolder.
struct Effects {
    // The member `dir` is declared below but is already constructed when this body runs. Making
    // "effects/ui" makes "effects" too, so it has to come before the files.
    Effects()
    {
        fs::create_directories(dir / "effects/ui");
        WriteFile(dir / "effects/coin.wav", PcmWav(SpeechLike(3000)));
        WriteSound(dir / "effects/door.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone());
        const std::string notes = "the door could be louder\n";
        WriteFile(dir / "effects/notes.txt", Bytes(notes.begin(), notes.end()));
        // Two suffixes on purpose: --name=replace takes off only the last one, so decoding this
        // gives jump.wav.wav, where appending gives jump.wav.bin.wav.
        WriteFile(dir / "effects/jump.wav.bin", Bytes(500, 0xA5));
        // No case lists an output for this file, so a walk that took hidden files would fail every
        // case by the extra file it leaves.
        WriteFile(dir / "effects/.coin.wav", PcmWav(SpeechLike(100)));
        WriteFile(dir / "effects/ui/click.wav", PcmWav(Chords(800)));
    }

    TempDir dir;
};

// One run of --batch over the "effects" folder. `outputs` has to name every new file, because the
// test compares the whole tree, and `inputs` is read by the same index, so the two lists must have
// equal length.
struct FolderCase {
    const char* name;
    Names options;  // "OUT" stands for the folder "out/new/deeper"
    Names outputs;  // each output, relative to the temporary folder
    Names inputs;  // the input of each, in the same order
    // Chooses only how the single conversions used for comparison are run. It doesn't add --decode
    // to the batch, so it has to agree with `options`.
    bool decode = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const FolderCase& value, std::ostream* out)
{
    *out << value.name;
}

class BatchFolders : public testing::TestWithParam<FolderCase> { };

// Checks a batch in two steps: the tree afterwards must be the old tree plus exactly the listed
// outputs, and each output must equal, byte for byte, what a conversion of that one input gives.
// The expected bytes thus come from the converter itself; what is tested here is the choice of
// files and their names.
TEST_P(BatchFolders, StandForTheFilesTheConversionTakesNamedAsAsked)
{
    const FolderCase& c = GetParam();
    Effects set;
    const TempDir& dir = set.dir;
    const Names before = FilesUnder(dir.Path());
    Names args = {"--batch"};
    for (const std::string& option : c.options) {
        // The cases are built before any temporary folder exists, so they can't hold its path; the
        // placeholder becomes a real path here. Only an option that is exactly "OUT" is replaced.
        args.push_back(option == "OUT" ? dir / "out/new/deeper" : option);
    }
    args.push_back(dir / "effects");
    const RunResult r = RunConverter(args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Starting from the files found before the run makes the comparison catch a missing output, an
    // unexpected one and an input that was removed or renamed.
    Names expected = before;
    expected.insert(expected.end(), c.outputs.begin(), c.outputs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder(dir.Path()), expected);
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
        // A folder of its own keeps the comparison run's output out of the tree under test, and a
        // new one each time lets the name "out" serve for every input.
        TempDir single;
        const RunResult one = RunConverter(c.decode ? Names{"--decode", dir / c.inputs[i], single / "out"}
                                                    : Names{dir / c.inputs[i], single / "out"});
        ASSERT_EQ(one.exitStatus, 0) << one.err;
        EXPECT_EQ(ReadFile(dir / c.outputs[i]), ReadFile(single / "out")) << c.outputs[i];
    }
}

// Without --recursive, ui/click.wav is left out. Encoding passes over notes.txt and jump.wav.bin,
// while decoding takes just those two and passes over the sounds. The case names become part of
// the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BatchFolders,
                         testing::Values(FolderCase{"Beside",
                                                    {},
                                                    {"effects/coin.wav.bin", "effects/door.flac.bin"},
                                                    {"effects/coin.wav", "effects/door.flac"}},
                                         FolderCase{"RecursiveIntoAFolderMade",
                                                    {"--recursive", "--into", "OUT"},
                                                    {"out/new/deeper/coin.wav.bin", "out/new/deeper/door.flac.bin",
                                                     "out/new/deeper/ui/click.wav.bin"},
                                                    {"effects/coin.wav", "effects/door.flac", "effects/ui/click.wav"}},
                                         FolderCase{"Replaced",
                                                    {"--name=replace", "--recursive"},
                                                    {"effects/coin.bin", "effects/door.bin", "effects/ui/click.bin"},
                                                    {"effects/coin.wav", "effects/door.flac", "effects/ui/click.wav"}},
                                         // Bytes that read as text may be codes it wrote: decoded too.
                                         FolderCase{"Decoded",
                                                    {"--decode"},
                                                    {"effects/jump.wav.bin.wav", "effects/notes.txt.wav"},
                                                    {"effects/jump.wav.bin", "effects/notes.txt"},
                                                    true},
                                         FolderCase{"DecodedReplacedInto",
                                                    {"--decode", "--name", "replace", "--into", "OUT"},
                                                    {"out/new/deeper/jump.wav.wav", "out/new/deeper/notes.wav"},
                                                    {"effects/jump.wav.bin", "effects/notes.txt"},
                                                    true}),
                         [](const testing::TestParamInfo<FolderCase>& p) { return std::string(p.param.name); });

// What a batch refuses of folders and names, each with its one line.
TEST(BatchFolderRefusals, SayWhyAndConvertNothingOfThatFile)
{
    TempDir dir;
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "nested/inner");
    WriteFile(dir / "nested/inner/x.wav", PcmWav(kKnownSamples));
    // Two inputs that differ only in their suffix: with --name=replace both would become coin.bin,
    // and each is refused with a line naming the other.
    fs::create_directories(dir / "twins");
    WriteFile(dir / "twins/coin.wav", PcmWav(kKnownSamples));
    WriteSound(dir / "twins/coin.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone());
    // A regular file where a folder is needed: making "blocker/out" beneath it fails with "Not a
    // directory".
    WriteFile(dir / "blocker", {});
    // Decoding keep.bin with --name=replace leads to keep.wav, which exists already, so this pair
    // sets up the refusal to replace a file.
    WriteFile(dir / "keep.bin", kKnownBytes);
    WriteFile(dir / "keep.wav", kPrevious);
    const std::string usage = "; usage: tonvelk.exe --batch [OPTION...] FILE... (see tonvelk.exe --help)\n";
    const struct {
        Names args;
        int status;
        std::string err;
    } cases[] = {
        {{"--batch", dir / "empty"}, 1, Line(dir / "empty", "is a folder with no file in it to convert")},
        {{"--batch", dir / "nested"},
         1,
         Line(dir / "nested", "is a folder with no file in it to convert (--recursive takes its subfolders too)")},
        {{"--batch", "--decode", dir / "twins"}, 1, Line(dir / "twins", "is a folder with no file in it to decode")},
        {{"--batch", "--name=replace", dir / "twins"},
         2,
         Line(dir / "twins/coin.flac", "would write " + dir / "twins/coin.bin" + ", as " + dir / "twins/coin.wav" +
                                           " would too" + kNeitherConverted) +
             Line(dir / "twins/coin.wav", "would write " + dir / "twins/coin.bin" + ", as " + dir / "twins/coin.flac" +
                                              " would too" + kNeitherConverted)},
        {{"--batch", "--into", dir / "blocker/out", dir / "twins/coin.wav"},
         4,
         Line(dir / "twins/coin.wav", "cannot make the folder " + dir / "blocker/out" + ": Not a directory")},
        {{"--batch", "--decode", "--name=replace", dir / "keep.bin"},
         2,
         Line(dir / "keep.bin",
              "would replace the existing " + dir / "keep.wav" +
                  ", which --decode with --name=replace never does; remove it, or use --name=append")},
    };
    // Taken once for all the cases: each must leave the tree as it was, so none can change what
    // the next one finds.
    const Names before = FilesUnder(dir.Path());
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        EXPECT_EQ(r.exitStatus, c.status) << c.err;
        // The count in the closing line. The twins case has --name=replace as its second argument
        // and fails for both files, "2 of 2"; the keep.bin case also ends with status 2, but its
        // second argument is --decode, so it stays "1 of 1". A new case that fails for several
        // files needs its count added here.
        const std::size_t files = c.status == 2 && c.args[1] == "--name=replace" ? 2 : 1;
        EXPECT_EQ(r.err, c.err + "tonvelk.exe: " + std::to_string(files) + " of " + std::to_string(files) +
                             " files were not converted\n");
        EXPECT_EQ(FilesUnder(dir.Path()), before);
    }
    // The lists above compare names only; this shows that the existing file's contents survived as
    // well.
    EXPECT_EQ(ReadFile(dir / "keep.wav"), kPrevious);

    // Faults in the command line itself: one line with the usage, and no closing count of files.
    // The first element spells out its pair type because the list's type is deduced from it; the
    // bare braces after it have no type of their own.
    for (const auto& [args, err] : {std::pair<Names, std::string>{{"--batch", "--name=stem", "a.wav"},
                                                                  "--name takes append|replace, not 'stem'" + usage},
                                    {{"--batch", "--name"}, "--name needs one of append|replace" + usage},
                                    {{"--recursive", "a", "b"},
                                     "--recursive goes only with --batch; usage: tonvelk.exe "
                                     "[OPTION...] INPUT OUTPUT (see tonvelk.exe --help)\n"}}) {
        const RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, "tonvelk.exe: " + err);
    }
}

// A walk names every entry it cannot read or take (a link to nothing, a
// FIFO): the count at the end includes them, and the status says so. The
// files it takes are converted all the same.
TEST(BatchFolderWalk, NamesWhatItLeavesOut)
{
    TempDir dir;
    fs::create_directories(dir / "set");
    WriteFile(dir / "set/coin.wav", PcmWav(kKnownSamples));
    // The target is stored as given and looked up relative to "set", where no such file exists, so
    // the link is listed but opening it fails.
    ASSERT_EQ(::symlink("nowhere.wav", (dir / "set/broken.wav").c_str()), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a converter that tried
    // to read this one could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "set/pipe").c_str(), 0600), 0);
    const RunResult r = RunConverter({"--batch", "--fast", dir / "set"});
    EXPECT_EQ(r.exitStatus, 1);
    // Three entries are counted: coin.wav is converted, and the link and the FIFO are not, hence
    // "2 of 3" and status 1 in spite of the one success.
    EXPECT_EQ(r.err, Line(dir / "set/broken.wav", "cannot be read: No such file or directory") +
                         Line(dir / "set/pipe", "is not a regular file (a FIFO)") +
                         "tonvelk.exe: 2 of 3 files were not converted\n");
    EXPECT_EQ(ReadFile(dir / "set/coin.wav.bin"), kKnownBytes);
}

// What the user may not read: a file, a subfolder (which loses only
// itself) and a folder given, each named as what it is.
TEST(BatchFolderWalk, NamesWhatItMayNotRead)
{
    // Permission bits don't hold back a privileged user, so the test depends on running the
    // converter as somebody else, and it is skipped with the reason where that can't be done.
    if (const std::string why = WhyPermissionsCannotBeTested(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    for (const char* folder : {"set", "set/locked", "set/open", "closed"}) {
        fs::create_directories(dir / folder);
    }
    WriteFile(dir / "set/secret.wav", PcmWav(kKnownSamples));
    WriteFile(dir / "set/locked/x.wav", PcmWav(kKnownSamples));
    WriteFile(dir / "set/open/y.wav", PcmWav(kKnownSamples));
    // The other user has to pass through these folders and create y.wav.bin in the last one. Modes
    // are set by chmod because those given at creation are cut down by the umask; "" stands for
    // the temporary folder itself. The locking comes last, after the files inside have been
    // written.
    for (const char* folder : {"", "set", "set/open"}) {
        ::chmod((dir / folder).c_str(), 0777);
    }
    ::chmod((dir / "set/open/y.wav").c_str(), 0644);
    ::chmod((dir / "set/secret.wav").c_str(), 0);
    ::chmod((dir / "set/locked").c_str(), 0);
    ::chmod((dir / "closed").c_str(), 0);
    RunOptions nobody;
    nobody.asUnprivilegedUser = true;
    const RunResult r = RunConverter({"--batch", "--fast", "--recursive", dir / "set", dir / "closed"}, nobody);
    EXPECT_EQ(r.exitStatus, 1);
    // The locked subfolder counts as one entry, and the x.wav inside it isn't counted, since the
    // walk can't see it. With secret.wav, "closed" and the converted y.wav that makes 3 of 4.
    // Lines follow the order of the arguments, and within "set" the order of the names.
    EXPECT_EQ(r.err, Line(dir / "set/locked", "cannot be read: Permission denied (a folder)") +
                         Line(dir / "set/secret.wav", "cannot be read: Permission denied") +
                         Line(dir / "closed", "cannot be read: Permission denied (a folder)") +
                         "tonvelk.exe: 3 of 4 files were not converted\n");
    EXPECT_EQ(ReadFile(dir / "set/open/y.wav.bin"), kKnownBytes);
}

}  // namespace
}  // namespace tonvelk
