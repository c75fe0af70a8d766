// Runs the built tonvelk.exe as the window program and scripts do, and checks
// exit status, the one line on standard error, and what is left on disk.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// True for whatever stands under the name itself, even a symbolic link whose target is gone. An
// lstat failure for another reason, such as a folder on the way that is not there, also counts as
// not existing.
bool Exists(const std::string& path)
{
    struct stat info { };
    // lstat, not stat: stat would follow a link and report a dangling one as absent, so a leftover
    // link at the output's place would go unnoticed.
    return ::lstat(path.c_str(), &info) == 0;
}

// For tests that pass bare names: the program resolves them against this folder, so a name such as
// --help reaches it without a leading path that would make it look unlike an option.
RunOptions InDirectory(const TempDir& dir)
{
    RunOptions options;
    options.workingDirectory = dir.Path().string();
    return options;
}

// Writes the head, then lets truncate move the end of the file to size. The stretch between reads
// as zeros and takes hardly any disk space where the file system supports holes, so sizes near a
// gigabyte are cheap. A size below the head's would cut the head. The ASSERT inside leaves just
// this helper, not the test that called it.
void MakeSparseFile(const std::string& path, const Bytes& head, off_t size)
{
    WriteFile(path, head);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// --- Refused inputs -------------------------------------------------------

// Which way of running the converter refuses a file: a damaged WAV is refused
// with the same reason either way; other formats only with --strict.
enum class Modes { Both, StrictOnly, DefaultOnly };

// One input and the refusal expected for it. The name becomes part of the test's name, so it has
// to be unique in the list and made of letters, digits and underscores, as GoogleTest requires.
struct Refusal {
    const char* name;
    Bytes file;
    int status;
    // The text after the path: the test hands it to Line together with the input's path, which
    // differs from run to run with the temporary folder.
    std::string reason;
    // Both unless a case says otherwise. Where the two ways give different reasons for the same
    // bytes, the list holds two cases, one for each way.
    Modes modes = Modes::Both;
};

// Test lists and failure messages name a case, not its bytes.
void PrintTo(const Refusal& value, std::ostream* out)
{
    *out << value.name;
}

// Holds no state: each case makes its own temporary folder in the test body, so cases can run in
// any order or alone.
class ConverterRefuses : public testing::TestWithParam<Refusal> { };

// Runs the converter twice for each way that applies: first with no output present, to see that
// none is made, then with an earlier output in place, to see that it survives the failure.
TEST_P(ConverterRefuses, WithOneLineAndNoOutput)
{
    const Refusal& c = GetParam();
    TempDir dir;
    const std::string in = dir / "in.wav";
    const std::string out = dir / "in.wav.bin";
    WriteFile(in, c.file);

    for (const bool strict : {false, true}) {
        // Skips the way the case is not meant for. With strict false the comparison is against
        // StrictOnly, with strict true against DefaultOnly; Both equals neither, so such a case
        // runs twice.
        if (c.modes == (strict ? Modes::DefaultOnly : Modes::StrictOnly)) {
            continue;
        }
        Names args = {in, out};
        if (strict) {
            // The option goes in front because options are taken before INPUT and OUTPUT; appended
            // after the paths it would be refused as a wrong command line, with status 2.
            args.insert(args.begin(), "--strict");
        }
        ::unlink(out.c_str());
        RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, c.status) << (strict ? "--strict" : "default");
        // Compares the whole of standard error, so a second line, or a warning beside the refusal,
        // fails the test as well as a wrong reason.
        EXPECT_EQ(r.err, Line(in, c.reason)) << (strict ? "--strict" : "default");
        // Listing the folder finds more than a look at the output's name would: a temporary file
        // left behind under some other name shows up here too.
        EXPECT_EQ(dir.Entries(), (Names{"in.wav"}));

        // The second run starts from known old content. A converter that opened or emptied its
        // output before checking the input would pass the first run and fail this one.
        WriteFile(out, kPrevious);
        r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(ReadFile(out), kPrevious) << "an existing output must stay untouched";
        EXPECT_EQ(dir.Entries(), (Names{"in.wav", "in.wav.bin"}));
    }
}

// Takes the characters without a terminating zero byte, so the file holds just the text.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Works on its own copy, so the caller's bytes stay whole. It is meant for a size no larger than
// the file: resize would fill a larger one up with zeros.
Bytes Truncated(Bytes file, std::size_t size)
{
    file.resize(size);
    return file;
}

const std::string kNeedsFormat = "; needs 8000 Hz mono 16-bit";
// The nine known samples as 18 bytes of 16-bit data. Cases with another format reuse them
// unchanged, since the header decides the refusal there and not the sound.
const Bytes kPcm = PcmBody(kKnownSamples);

const Modes kStrict = Modes::StrictOnly;

// A third value in a chunk is the size its header claims: {"LIST", Bytes(6), 5000} has 6 bytes but
// claims 5000, so it runs past the end. fmt_past_end gets there by cutting: 30 bytes are 12 of
// RIFF header, 8 of chunk header and 10 of the 16 format bytes. The last case gives its id a
// length of 4 and expects the unprintable bytes escaped, which keeps the message on one line. A
// new case needs its modes chosen: a format that libsndfile can convert is refused with --strict
// alone.
INSTANTIATE_TEST_SUITE_P(
    BadInputs, ConverterRefuses,
    testing::Values(
        Refusal{"empty", {}, 3, "is not a WAV file", kStrict},
        Refusal{"empty_file", {}, 3, "is empty", Modes::DefaultOnly},
        Refusal{"text", Text("hello, this is not audio at all\n"), 3, "is not a WAV file", kStrict},
        Refusal{"not_a_sound_file", Text("hello, this is not audio at all\n"), 3, "is not a sound file it can read",
                Modes::DefaultOnly},
        Refusal{"header_cut_short", Truncated(PcmWav(kKnownSamples), 10), 3, "is not a WAV file"},
        Refusal{"riff_but_not_wave", Wav({{"fmt ", FormatBody()}}, "RIFF", "AVI "), 3, "is not a WAV file"},
        Refusal{"rf64", Wav({{"ds64", Bytes(28)}, {"fmt ", FormatBody()}, {"data", kPcm}}, "RF64"), 3,
                "is an RF64 file; only RIFF WAVE files can be converted", kStrict},
        Refusal{"big_endian_rifx", Wav({{"fmt ", FormatBody()}, {"data", kPcm}}, "RIFX"), 3,
                "is a big-endian RIFX file; only RIFF WAVE files can be converted", kStrict},
        Refusal{"no_chunks", Wav({}), 3, "has no format chunk"},
        Refusal{"no_fmt_chunk", Wav({{"LIST", Bytes(10)}}), 3, "has no format chunk"},
        Refusal{"short_fmt_chunk", Wav({{"fmt ", Truncated(FormatBody(), 14)}, {"data", kPcm}}), 3,
                "has a format chunk that is too short (14 bytes; needs at least 16)"},
        Refusal{"float", Wav({{"fmt ", FormatBody({.tag = 3, .bits = 32, .blockAlign = 4})}, {"data", kPcm}}), 3,
                "uses format tag 0x0003, IEEE float; needs 0x0001, uncompressed PCM", kStrict},
        Refusal{"ima_adpcm", Wav({{"fmt ", FormatBody({.tag = 0x11, .bits = 4})}, {"data", kPcm}}), 3,
                "uses format tag 0x0011, IMA ADPCM; needs 0x0001, uncompressed PCM", kStrict},
        Refusal{"unknown_tag", Wav({{"fmt ", FormatBody({.tag = 0x1234})}, {"data", kPcm}}), 3,
                "uses format tag 0x1234; needs 0x0001, uncompressed PCM", kStrict},
        Refusal{"unreadable_tag", Wav({{"fmt ", FormatBody({.tag = 0x1234})}, {"data", kPcm}}), 3,
                "uses format tag 0x1234, which it cannot read", Modes::DefaultOnly},
        Refusal{"extensible_float", Wav({{"fmt ", ExtensibleBody(3)}, {"data", kPcm}}), 3,
                "uses extensible sub-format 0x0003, IEEE float; needs PCM", kStrict},
        Refusal{"extensible_unknown_guid", Wav({{"fmt ", ExtensibleBody(1, {}, 0x42)}, {"data", kPcm}}), 3,
                "uses an unknown extensible sub-format; needs PCM", kStrict},
        Refusal{"extensible_too_short", Wav({{"fmt ", Truncated(ExtensibleBody(1), 18)}, {"data", kPcm}}), 3,
                "has an extensible format chunk that is too short (18 bytes; needs 40)"},
        Refusal{"cd_audio",
                Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})}, {"data", kPcm}}), 3,
                "is 44100 Hz stereo 16-bit" + kNeedsFormat, kStrict},
        Refusal{"rate_16k", Wav({{"fmt ", FormatBody({.rate = 16000})}, {"data", kPcm}}), 3,
                "is 16000 Hz mono 16-bit" + kNeedsFormat, kStrict},
        Refusal{"eight_bit", Wav({{"fmt ", FormatBody({.bits = 8, .blockAlign = 1})}, {"data", kPcm}}), 3,
                "is 8000 Hz mono 8-bit" + kNeedsFormat, kStrict},
        Refusal{"six_channels", Wav({{"fmt ", FormatBody({.channels = 6, .blockAlign = 12})}, {"data", kPcm}}), 3,
                "is 8000 Hz 6-channel 16-bit" + kNeedsFormat, kStrict},
        Refusal{"extensible_stereo",
                Wav({{"fmt ", ExtensibleBody(1, {.channels = 2, .blockAlign = 4})}, {"data", kPcm}}), 3,
                "is 8000 Hz stereo 16-bit" + kNeedsFormat, kStrict},
        Refusal{"block_align", Wav({{"fmt ", FormatBody({.blockAlign = 4})}, {"data", kPcm}}), 3,
                "has a block align of 4 bytes; needs 2"},
        Refusal{"no_data_chunk", Wav({{"fmt ", FormatBody()}, {"LIST", Bytes(4)}}), 3, "has no audio data chunk"},
        Refusal{"data_before_fmt", Wav({{"data", kPcm}, {"fmt ", FormatBody()}}), 3,
                "has its audio data before the format chunk"},
        Refusal{"chunk_past_end_before_data", Wav({{"fmt ", FormatBody()}, {"LIST", Bytes(6), 5000}, {"data", kPcm}}),
                3, "is damaged: its 'LIST' chunk runs past the end of the file"},
        // Damage in a file libsndfile would otherwise read is still ours to refuse.
        Refusal{"cd_audio_chunk_past_end",
                Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})},
                     {"LIST", Bytes(6), 5000},
                     {"data", kPcm}}),
                3, "is damaged: its 'LIST' chunk runs past the end of the file", Modes::DefaultOnly},
        Refusal{"cd_audio_data_first",
                Wav({{"data", kPcm}, {"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})}}), 3,
                "has its audio data before the format chunk", Modes::DefaultOnly},
        Refusal{"fmt_past_end", Truncated(Wav({{"fmt ", FormatBody()}}), 30), 3,
                "is damaged: its 'fmt ' chunk runs past the end of the file"},
        Refusal{"garbage_chunk_id", Wav({{"fmt ", FormatBody()}, {std::string("\x01\xFF\nx", 4), Bytes(2), 99}}), 3,
                R"(is damaged: its '\x01\xff\x0ax' chunk runs past the end of the file)"}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// --- Inputs that are not regular files, and outputs that cannot be used -------

TEST(Converter, RefusesWhatIsNotARegularFile)
{
    TempDir dir;
    const std::string out = dir / "out.bin";
    // Nothing ever writes to this FIFO. A converter that opened it in the ordinary blocking way
    // would wait for a writer and hang the test, so the kind of file has to be found out without
    // that.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ::mkdir((dir / "folder").c_str(), 0700);
    const struct {
        std::string input;
        int status;
        std::string reason;
    } cases[] = {
        {dir / "missing.wav", 1, "cannot be read: No such file or directory"},
        {dir / "folder", 1, "is not a regular file (a directory); to convert the files in a folder, use --batch"},
        {dir / "fifo", 1, "is not a regular file (a FIFO)"},
        {"/dev/null", 1, "is not a regular file (a device)"},
        {dir / "missing-folder/in.wav", 1, "cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        // The empty string stands for the default mode. Both modes must give the same status and
        // reason, because the input's kind is judged before its content matters.
        for (const char* mode : {"", "--decode"}) {
            Names args = {c.input, out};
            // An empty mode adds no argument at all; passing "" along would give the program a
            // third argument and a different command line.
            if (*mode) {
                args.insert(args.begin(), mode);
            }
            const RunResult r = RunConverter(args);
            EXPECT_EQ(r.exitStatus, c.status) << c.input << mode;
            EXPECT_EQ(r.err, Line(c.input, c.reason)) << mode;
            // Exists looks at the name without following links, so even a link left at the
            // output's place would count as something written.
            EXPECT_FALSE(Exists(out));
        }
    }
}

// The output is checked by which file it is, not by how its path is spelled. A plain comparison of
// the two strings would catch just the first of the three outputs tried.
TEST(Converter, RefusesToOverwriteItsInput)
{
    // Each mode with an input it takes: a sound file, or 4-bit ADPCM data.
    for (const auto& [mode, name, bytes] :
         {std::tuple<std::string, std::string, Bytes>{"", "in.wav", PcmWav(kKnownSamples)},
          {"--decode", "in.bin", kKnownBytes}}) {
        TempDir dir;
        const std::string in = dir / name;
        WriteFile(in, bytes);
        // A second name for the same file, in which nothing of the input's path appears. Writing
        // through it would change the input just the same.
        ASSERT_EQ(::link(in.c_str(), (dir / "hardlink").c_str()), 0);
        ::mkdir((dir / "sub").c_str(), 0700);

        // The folder sub has to exist for the second spelling: the system looks up sub before it
        // goes back up through "..".
        for (const std::string& out : {in, dir / ("sub/../" + name), dir / "hardlink"}) {
            Names args = {in, out};
            if (!mode.empty()) {
                args.insert(args.begin(), mode);
            }
            const RunResult r = RunConverter(args);
            // Status 4, an output that cannot be used, rather than 1 or 3: the input itself is
            // readable and good in both modes.
            EXPECT_EQ(r.exitStatus, 4) << out << mode;
            EXPECT_EQ(r.err, Line(in, "is the same file as the output " + out + "; it would be overwritten"));
            // The message alone would not show that the refusal came in time; the bytes must still
            // be the ones written before the run.
            EXPECT_EQ(ReadFile(in), bytes);
        }
        EXPECT_EQ(dir.Entries(), (Names{"hardlink", name, "sub"}));
    }
}

// The window program shows the last line of standard error: a path holding a
// line break must not split the message.
TEST(Converter, KeepsTheMessageOnOneLineWhateverThePath)
{
    TempDir dir;
    // No such file is made. The failure to open it is enough, as its message has to carry the
    // path.
    const std::string in = dir / "two\nlines\r.wav";
    const RunResult r = RunConverter({in, dir / "out.bin"});
    EXPECT_EQ(r.exitStatus, 1);
    // The raw string makes each escape four visible characters, a backslash, x and two digits, as
    // the program must print them in place of the line break and the carriage return.
    EXPECT_EQ(r.err, Line(dir / R"(two\x0alines\x0d.wav)", "cannot be read: No such file or directory"));
}

// --- Command line -------------------------------------------------------------

TEST(Converter, RejectsAWrongCommandLine)
{
    const std::string usage = "usage: tonvelk.exe [OPTION...] INPUT OUTPUT (see tonvelk.exe --help)\n";
    // Each reason ends in "; " because the usage line follows it on the same line. With no
    // arguments the reason is empty and the usage stands alone.
    const struct {
        Names args;
        std::string reason;
    } cases[] = {
        {{}, ""},
        {{"in.wav"}, "OUTPUT is missing after 'in.wav'; "},
        {{"--decode"}, "INPUT and OUTPUT are missing after '--decode'; "},
        {{"--HELP"}, "unknown option '--HELP'; "},
        {{"--help=yes"}, "--help takes no value; "},
        {{"a", "b", "c"},
         "one INPUT and one OUTPUT, but 3 paths were given ('a', 'b', 'c'); to convert many files, "
         "use --batch; "},
        {{"--decode", "a", "b", "c"},
         "one INPUT and one OUTPUT, but 3 paths were given ('a', 'b', 'c'); to convert "
         "many files, use --batch; "},
        {{"--analyze", "in.wav", "out.bin"},
         "--analyze takes INPUT alone, no OUTPUT: it writes nothing ('out.bin' is "
         "one argument too many); "},
        {{"-loudness", "-16", "in.wav", "out.bin"}, "unknown option '-loudness' (did you mean --loudness?); "},
        {{"/"}, "'/' is a folder; to convert the files in it, use --batch: tonvelk.exe --batch [OPTION...] /; "},
        {{"--recursive", "/"},
         "'/' is a folder; to convert the files in it, use --batch: tonvelk.exe --batch "
         "[OPTION...] /; "},
        {{"--help", "--version", "x"}, "--help stands alone; run tonvelk.exe --help by itself; "},
        {{"--fast", "-h", "in.wav", "out.bin"}, "-h stands alone; run tonvelk.exe -h by itself; "},
        {{"--version", "in.wav", "out.bin"}, "--version stands alone; run tonvelk.exe --version by itself; "},
        {{"a.wav", "--batch", "b.wav"}, "--batch must be the first argument; "},
        {{"--", "--fast", "in.wav", "out.bin"}, "'--fast' is not an option; after -- come only INPUT and OUTPUT; "},
        {{"--strict", "--fast\n", "in.wav", "out.bin"}, R"(unknown option '--fast\x0a'; )"},
        {{"--strict", "--decode", "in.bin", "out.wav"}, "--strict does not go with --decode; "},
        {{"--fast", "--decode", "in.bin", "out.wav"}, "--fast does not go with --decode; "},
        {{"--quality", "in.wav", "out.bin"}, "--quality needs one of fast|high|best; "},
        {{"--quality", "loud", "in.wav", "out.bin"}, "--quality takes fast|high|best, not 'loud'; "},
        {{"--quality", "--fast", "in.wav", "out.bin"}, "--quality takes fast|high|best, not '--fast'; "},
        // The forms people type, answered with what to do.
        {{"in.wav", "out.bin", "--report"}, "'in.wav' is not an option; options go before INPUT and OUTPUT; "},
        {{"--report", "missing.wav"}, "OUTPUT is missing after 'missing.wav'; options go before INPUT and OUTPUT; "},
        {{"--fast", "--gain=-6", "missing.wav"},
         "OUTPUT is missing after 'missing.wav'; options go before INPUT and OUTPUT; "},
        {{"--quality=", "in.wav", "out.bin"}, "--quality takes fast|high|best, not ''; "},
        {{"--report=yes", "in.wav", "out.bin"}, "--report takes no value; "},
        {{"--trim", "-40", "in.wav", "out.bin"},
         "'-40' is not an option; --trim takes its value attached: --trim=-40; "},
        // A hint that would itself be refused is no hint.
        {{"--trim", "40", "in.wav", "out.bin"},
         "'40' is not an option; --trim takes its value attached, a number of decibels from -100 to 0, or peak-DB "
         "(--trim=-60, say); "},
    };
    // Most of the paths name files this test never makes. Status 2 instead of 1 therefore also
    // shows that the command line is judged before a failure to open the input is reported.
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args);
        // The failure message gives the number of arguments and not the first one, because the
        // first case has none and args[0] would read past the end.
        EXPECT_EQ(r.exitStatus, 2) << c.args.size() << " arguments";
        EXPECT_EQ(r.err, "tonvelk.exe: " + c.reason + usage);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Converter, HelpDocumentsUsageFormatsAndExitStatus)
{
    const RunResult r = RunConverter({"--help"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // The formats come from libsndfile at run time; these two every build has.
    for (const char* part :
         {"Usage: tonvelk.exe [OPTION...] INPUT OUTPUT\n", "  --decode  ", "  --strict  ", "  --fast  ",
          "  --quality fast|high|best\n", "WAV (Microsoft)", "FLAC (Free Lossless Audio Codec)", "mixed down to mono",
          "resampled to 8000 Hz", "the earlier sample in the low\nfour bits",
          "  0  the output was written completely\n", "  1  the input cannot be read", "  2  wrong command line\n",
          "  3  the input is not audio", "  4  the output cannot be written", "  5  not enough memory",
          "  6  a warning, with --fail-on-warning"}) {
        // Looks for each piece anywhere in the text, so the order and the wording between them may
        // change freely. EXPECT lets the loop go on and name every piece that is absent.
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
}

// Every option with a value takes it attached too, and of --gain,
// --normalize and --loudness the last counts: each line gives the bytes of
// the first.
TEST(Converter, TakesValuesAttachedOrNextAndTheLastLevel)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SpeechLike(4001)));
    // In each row the first form sets the bytes and the others must match them. In the rows on
    // levels, options set earlier must leave no trace: --loudness=-20 before --gain -6 gives what
    // --gain -6 gives alone.
    const std::vector<Names> sameOutput[] = {
        {{"--quality", "best"}, {"--quality=best"}},
        {{"--gain", "-6"}, {"--gain=-6"}, {"--normalize", "--gain=-6"}, {"--loudness=-20", "--gain", "-6"}},
        {{"--trim"}, {"--trim=-60"}, {"--trim=-60.0"}},
        {{"--normalize"}, {"--gain=3", "--normalize"}, {"--loudness=-20", "--normalize"}},
        {{"--loudness", "-20"}, {"--loudness=-20"}, {"--normalize", "--loudness=-20"}},
        {{}, {"--fail-on-warning"}},
    };
    for (const std::vector<Names>& forms : sameOutput) {
        // Empty means not set yet. This works because 4001 samples, two to a byte, give 2001
        // bytes; an input without sound would leave it empty and let each form replace it.
        Bytes first;
        for (const Names& options : forms) {
            Names args = options;
            args.insert(args.end(), {dir / "in.wav", dir / "out.bin"});
            const RunResult r = RunConverter(args);
            // Has to stop the test: all forms write to the same out.bin, so after a failed run the
            // comparison would look at the output of the form before it and pass.
            ASSERT_EQ(r.exitStatus, 0) << testing::PrintToString(options) << ": " << r.err;
            const Bytes output = ReadFile(dir / "out.bin");
            if (first.empty()) {
                first = output;
            }
            EXPECT_EQ(output, first) << testing::PrintToString(options);
        }
    }
}

// Headerless data has no mark of its own; a .bin that no reader takes gets
// the hint at --decode, one named as headerless PCM a hint at its header,
// any other name none.
TEST(Converter, HintsAtWhatAFileItCannotReadMayBe)
{
    TempDir dir;
    const std::string adpcm = "; if it is 4-bit ADPCM data from this converter, use --decode";
    const std::string pcm = "; headerless PCM carries no mark of its rate, channels or sample size: give it a WAV "
                            "header first";
    // The upper-case names show that the ending is compared without regard to case. sound.dat
    // fixes the other side: the bare reason, with nothing after it.
    for (const auto& [name, hint] : {std::pair<const char*, std::string>{"sound.bin", adpcm},
                                     {"SOUND.BIN", adpcm},
                                     {"sound.raw", pcm},
                                     {"sound.PCM", pcm},
                                     {"sound.dat", ""}}) {
        // The same 100 bytes under each name, so a difference between the messages can come from
        // the name alone.
        WriteFile(dir / name, Bytes(100, 0x5A));
        const RunResult r = RunConverter({dir / name, dir / "out.bin"});
        EXPECT_EQ(r.exitStatus, 3);
        EXPECT_EQ(r.err, Line(dir / name, "is not a sound file it can read" + hint));
    }
}

TEST(Converter, PrintsItsVersion)
{
    const RunResult r = RunConverter({"--version"});
    EXPECT_EQ(r.exitStatus, 0);
    // Compares just the first line, so further lines may follow it. Without any line break find
    // returns npos, and substr then takes the whole output.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "tonvelk.exe 1.0.0");
}

// With two arguments both are paths, however they look: the window program
// passes a user's file names unchanged.
TEST(Converter, TakesOptionLikeNamesAsPaths)
{
    // The last two names in each row are the input and the output, whatever stands before them. In
    // {"--strict", "--decode", "--strict"} the first is the option, the second the input and the
    // third the output.
    const Names cases[] = {{"--help", "out.bin"},
                           {"in.wav", "--version"},
                           {"-h", "--decode"},
                           {"./-", "--"},
                           {"--strict", "--strict", "out.bin"},
                           {"--strict", "--decode", "--strict"}};
    // The reference is made under ordinary names with the default settings. Rows with --strict can
    // share it, because the input already has the format --strict asks for.
    TempDir plain;
    WriteFile(plain / "in.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(RunConverter({plain / "in.wav", plain / "out.bin"}).exitStatus, 0);
    const Bytes expected = ReadFile(plain / "out.bin");
    for (const Names& args : cases) {
        TempDir dir;
        // Counted from the end, so it is right for rows with and without an option in front: for
        // two arguments it is the first, for three the second.
        const std::string& input = args[args.size() - 2];
        WriteFile(dir / input, PcmWav(kKnownSamples));
        // The names must reach the program bare. Joined to the temporary folder they would begin
        // with a slash and test nothing.
        const RunResult r = RunConverter(args, InDirectory(dir));
        EXPECT_EQ(r.exitStatus, 0) << args[0] << " " << args[1] << ": " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(dir / args.back()), expected);
    }
    TempDir dir;
    WriteFile(dir / "--help", kKnownBytes);
    const RunResult r = RunConverter({"--decode", "--help", "--version"}, InDirectory(dir));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // A 44-byte header, then two 16-bit samples for each input byte: 5 bytes give 44 + 20 = 64. A
    // run that had taken --help or --version as an option would have left no such file.
    EXPECT_EQ(ReadFile(dir / "--version").size(), 44u + 4 * kKnownBytes.size());
}

// --- Successful conversions ---------------------------------------------------

// --fast is the formula the README gives, byte for byte.
TEST(Converter, EncodesTheKnownAnswerWithFastAndDecodesItBack)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    ASSERT_EQ(RunConverter({"--fast", dir / "in.wav", dir / "in.wav.bin"}).exitStatus, 0);
    EXPECT_EQ(ReadFile(dir / "in.wav.bin"), kKnownBytes);
    // The long form has to give the same bytes as --fast, so the two are one setting and not
    // merely close.
    ASSERT_EQ(RunConverter({"--quality", "fast", dir / "in.wav", dir / "fast.bin"}).exitStatus, 0);
    EXPECT_EQ(ReadFile(dir / "fast.bin"), kKnownBytes);

    const RunResult decode = RunConverter({"--decode", dir / "in.wav.bin", dir / "back.wav"});
    ASSERT_EQ(decode.exitStatus, 0) << decode.err;
    EXPECT_EQ(decode.err, "");
    const Bytes wav = ReadFile(dir / "back.wav");
    // 44-byte header, then two samples for each of the 5 bytes.
    ASSERT_EQ(wav.size(), 44u + 20u);
    // The header depends on the number of samples and not on their values, so ten zeros serve. Ten
    // and not nine: the nine known samples fill 5 bytes, and decoding cannot tell that half of the
    // last byte was filler.
    const Bytes expectedHeader = Truncated(PcmWav(std::vector<std::int16_t>(10)), 44);
    EXPECT_EQ(Truncated(wav, 44), expectedHeader);

    // Encoding the decoded sound must give the same bytes again. Now ten samples go in where nine
    // did at first, and they still make 5 bytes.
    ASSERT_EQ(RunConverter({"--fast", dir / "back.wav", dir / "again.bin"}).exitStatus, 0);
    EXPECT_EQ(ReadFile(dir / "again.bin"), kKnownBytes);
}

// The window program's conversions use the default: the search. Every setting
// writes the same format, which --decode plays, and the searches come closer
// to the input (the margins are far below what they gain, about 6 dB).
TEST(Converter, SearchesByDefaultAndWiderWithQualityBest)
{
    TempDir dir;
    // An odd count on purpose: 8001 samples need 4001 bytes, the last one half used, which is the
    // size checked after each run.
    const auto samples = SpeechLike(8000 + 1);
    WriteFile(dir / "in.wav", PcmWav(samples));
    // Encodes with the given options, decodes the result and returns how far the error lies below
    // the signal, in decibels; higher is closer. Each call writes over the files of the one
    // before, so the calls must not overlap. The checks inside are EXPECT because ASSERT returns
    // without a value, which a lambda returning a double does not allow.
    const auto snrDb = [&](const Names& options) {
        Names args = options;
        args.insert(args.end(), {dir / "in.wav", dir / "out.bin"});
        EXPECT_EQ(RunConverter(args).exitStatus, 0);
        EXPECT_EQ(ReadFile(dir / "out.bin").size(), 4001u);
        EXPECT_EQ(RunConverter({"--decode", dir / "out.bin", dir / "out.wav"}).exitStatus, 0);
        const Bytes wav = ReadFile(dir / "out.wav");
        double signal = 0.0;
        double noise = 0.0;
        // Runs over the original's samples. The decoded file has one more, 8002, and that filler
        // sample must not count as error.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Puts a sample together from its low byte and its high byte, after the 44 header
            // bytes. The cast brings the sign back: bytes 0x18 and 0xFC make 0xFC18, 64536, which
            // becomes -1000.
            const auto decoded = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[44 + 2 * i + 1] << 8);
            signal += static_cast<double>(samples[i]) * samples[i];
            noise += (static_cast<double>(samples[i]) - decoded) * (static_cast<double>(samples[i]) - decoded);
        }
        // A ratio of powers, hence 10 and not 20 before the logarithm: an error with a hundredth
        // of the signal's power gives 20 dB.
        return 10.0 * std::log10(signal / noise);
    };
    // The plain SNR ranks the settings with flat noise; shaped noise, the
    // default, gives some of it up by design.
    const double fast = snrDb({"--fast"});
    const double high = snrDb({"--noise=flat"});
    // Exact equality of doubles is right here: the same encoded bytes decode to the same samples
    // and so to the same sums. It shows that high is the quality used when none is named.
    EXPECT_EQ(snrDb({"--quality", "high", "--noise", "flat"}), high);
    const double best = snrDb({"--quality", "best", "--noise=flat"});
    // A real lead is asked for, so a search that did no better than the plain formula would fail.
    EXPECT_GT(high, fast + 2.0);
    // Allows best to fall behind by a tenth of a decibel: a wider search usually gains, but a tiny
    // loss on one signal is no failure.
    EXPECT_GE(best, high - 0.1);
}

// Unlike the known answer with --fast, this holds the default search to being stable: sound that
// came out of the decoder is encoded to the very bytes it came from, so repeated round trips add
// no further loss.
TEST(Converter, RoundTripsSpeechLikeAudioThroughTheProgram)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SpeechLike(8000 * 3 + 1)));
    ASSERT_EQ(RunConverter({dir / "in.wav", dir / "a.bin"}).exitStatus, 0);
    ASSERT_EQ(RunConverter({"--decode", dir / "a.bin", dir / "a.wav"}).exitStatus, 0);
    ASSERT_EQ(RunConverter({dir / "a.wav", dir / "b.bin"}).exitStatus, 0);
    // 24001 samples in 12001 bytes. The decoded file has 24002 samples, which fill the same number
    // of bytes, so the two encodings can be compared whole.
    EXPECT_EQ(ReadFile(dir / "a.bin").size(), 12001u);
    EXPECT_EQ(ReadFile(dir / "b.bin"), ReadFile(dir / "a.bin"));
}

// No samples is a valid recording and not an error: it must succeed silently in both directions. A
// WAV file without sound is different from a file of zero bytes, which is refused as empty.
TEST(Converter, ConvertsAnEmptyRecordingToAnEmptyFile)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav({}));
    const RunResult r = RunConverter({dir / "in.wav", dir / "out.bin"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "out.bin"), Bytes{});

    ASSERT_EQ(RunConverter({"--decode", dir / "out.bin", dir / "out.wav"}).exitStatus, 0);
    // Decoding nothing still writes a complete WAV file, its header with a data chunk of length
    // zero.
    EXPECT_EQ(ReadFile(dir / "out.wav"), PcmWav({}));
}

TEST(Converter, WarnsAboutADataSizeLargerThanTheFileAndConvertsWhatIsThere)
{
    TempDir dir;
    // The claimed size is the largest a 32-bit field can hold, while 18 bytes follow. Taken at its
    // word it would reach far past the end of the file.
    WriteFile(dir / "in.wav", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kKnownSamples), 0xFFFFFFFFu}}));
    // --strict is about the format and not the length, so it must warn and convert just as the
    // default does. --fast is there because kKnownBytes are its output.
    for (const Names& options : {Names{"--fast"}, Names{"--fast", "--strict"}}) {
        Names args = options;
        args.insert(args.end(), {dir / "in.wav", dir / "out.bin"});
        const RunResult r = RunConverter(args);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err,
                  Line(dir / "in.wav", "warning: the data chunk claims 4294967295 bytes but the file holds only 18; "
                                       "converting the 9 whole samples present"));
        EXPECT_EQ(ReadFile(dir / "out.bin"), kKnownBytes);
    }

    // The same in a layout libsndfile reads: 8 stereo frames at 44.1 kHz.
    const std::vector<std::int16_t> frames(16, 1000);
    // Here the format sends the file through libsndfile instead of the direct path, yet the
    // warning must have the same form. A whole sample then means one for both channels: 32 bytes
    // at 4 each make 8.
    WriteFile(dir / "cd.wav", Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})},
                                   {"data", PcmBody(frames), 0xFFFFFFFFu}}));
    const RunResult r = RunConverter({dir / "cd.wav", dir / "cd.bin"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, Line(dir / "cd.wav", "warning: the data chunk claims 4294967295 bytes but the file holds only 32; "
                                          "converting the 8 whole samples present"));
    // One byte holds one or two samples, so the size is right whether the resampler rounds 1.45
    // down or up.
    EXPECT_EQ(ReadFile(dir / "cd.bin").size(), 1u) << "8 frames at 44.1 kHz are 1.45 samples at 8 kHz";
}

// For a script that must not take a cut-off file: the warning becomes the
// one line of a failure, and no output is made or changed, whether the
// warning comes with the header (a WAV data chunk) or once the audio has
// been encoded (a FLAC file cut short).
TEST(Converter, FailsOnAWarningWhenAskedAndWritesNothing)
{
    TempDir dir;
    WriteFile(dir / "in.wav", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kKnownSamples), 0xFFFFFFFFu}}));
    WriteSound16(dir / "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, SpeechLike(40000));
    Bytes flac = ReadFile(dir / "in.flac");
    // Cuts from the end, so the start of the file, with the mark and the length it announces,
    // stays. The file is still recognized as FLAC, and the lack of sound shows up later, during
    // the reading.
    flac.resize(flac.size() / 2);
    WriteFile(dir / "in.flac", flac);
    const std::string failure = "; a failure with --fail-on-warning\n";
    for (const std::string input : {"in.wav", "in.flac"}) {
        // The same inputs succeed without the option, which shows that the failures below come
        // from the option alone. The output of this run is removed afterwards, so the first round
        // below starts with none.
        ASSERT_EQ(RunConverter({dir / input, dir / "out.bin"}).exitStatus, 0) << "a warning alone is no failure";
        ::unlink((dir / "out.bin").c_str());
        // The order matters: false needs the folder without an output, and true leaves the old one
        // in place for the check after the loop.
        for (const bool existing : {false, true}) {
            if (existing) {
                WriteFile(dir / "out.bin", kPrevious);
            }
            // --report is given so that the empty standard output means something: a failed
            // conversion must not print a report line, even though the FLAC file has been encoded
            // by then.
            const RunResult r = RunConverter({"--fail-on-warning", "--report", dir / input, dir / "out.bin"});
            EXPECT_EQ(r.exitStatus, 6) << input;
            // Only the start and the end are compared, because the two inputs warn in different
            // words. The full text is checked below for the WAV file.
            EXPECT_TRUE(r.err.starts_with("tonvelk.exe: " + dir / input + ": warning: ")) << r.err;
            EXPECT_TRUE(r.err.ends_with(failure)) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.out, "");
            // With an old output present its name is expected in the list; without one the inputs
            // stand alone. A temporary file would fail either round.
            EXPECT_EQ(dir.Entries(), existing ? (Names{"in.flac", "in.wav", "out.bin"}) : (Names{"in.flac", "in.wav"}));
        }
        EXPECT_EQ(ReadFile(dir / "out.bin"), kPrevious);
        ::unlink((dir / "out.bin").c_str());
    }
    // The notice about --fail-on-warning joins the warning on the same line. The text is kept in a
    // variable because the batch below must report this file in exactly the same words.
    const std::string wavFailure =
        Line(dir / "in.wav", "warning: the data chunk claims 4294967295 bytes but the file holds only 18; "
                             "converting the 9 whole samples present; a failure with --fail-on-warning");
    const RunResult r = RunConverter({"--fail-on-warning", dir / "in.wav", dir / "out.bin"});
    EXPECT_EQ(r.err, wavFailure);
    // In a batch it is that file's failure; the others are converted.
    WriteFile(dir / "whole.wav", PcmWav(kKnownSamples));
    const RunResult batch = RunConverter({"--batch", "--fail-on-warning", dir / "in.wav", dir / "whole.wav"});
    EXPECT_EQ(batch.exitStatus, 6);
    // The batch adds its count after the file's own line, and its status is that file's 6,
    // although the other conversion succeeded.
    EXPECT_EQ(batch.err, wavFailure + "tonvelk.exe: 1 of 2 files were not converted\n");
    // whole.wav.bin is the one new file: the good input got its output beside it, the cut-off one
    // got none.
    EXPECT_EQ(dir.Entries(), (Names{"in.flac", "in.wav", "whole.wav", "whole.wav.bin"}));
}

// The size has to be judged before anything is written, since the size fields in a WAV header are
// 32 bits wide and would wrap around.
TEST(Converter, RefusesToDecodeMoreThanAWavFileCanHold)
{
    TempDir dir;
    // One byte past the limit: 4 bytes of audio per input byte plus the
    // 36 header bytes counted in the RIFF size must fit in 32 bits.
    MakeSparseFile(dir / "huge.bin", {}, 1073741815);
    // 1073741815 bytes give 4294967260 bytes of sound, and with the 36 that is 4294967296, one
    // more than 32 bits can hold. One input byte less gives 4294967292, which fits.
    const RunResult r = RunConverter({"--decode", dir / "huge.bin", dir / "out.wav"});
    // Status 3 lays the refusal on the input, whose length is the trouble, and not on the output,
    // which would be status 4.
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.err,
              Line(dir / "huge.bin", "is too large to decode: its 2147483630 samples do not fit in one WAV file"));
    // Not even a partly written out.wav may remain, nor a temporary file for it.
    EXPECT_EQ(dir.Entries(), (Names{"huge.bin"}));
}

}  // namespace
}  // namespace tonvelk
