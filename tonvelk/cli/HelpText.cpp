/*
 * Builds the texts that tell a user how to call the converter: a one-line usage form and the full
 * help page. The page is hand-written prose collected in one string stream, with three parts
 * generated from tables at run time: the options, the readable formats and the exit statuses. An
 * entry added to one of those tables shows up without touching the prose. The prose itself
 * restates behaviour that other code carries out, so a change there has to be matched here by
 * hand. Nothing is printed here and no state is kept: the strings go back to the caller, and
 * RunConverterProgram decides which stream gets them.
 */
#include "cli/HelpText.h"

#include "cli/Arguments.h"
#include "common/ConversionError.h"
#include "contract/Names.h"
#include "input/InputFormats.h"

#include <sstream>

namespace tonvelk {
namespace {

// `items` joined by ", " into lines of at most `width` characters, each
// starting with `indent`.
std::string WrappedList(const std::vector<std::string>& items, const std::string& indent, std::size_t width)
{
    // `text` collects finished lines while `line` is the one still being filled, so the last line
    // has to be added at the return. With no items the result is the bare indent and a line end,
    // without a full stop.
    std::string text;
    std::string line = indent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma or full stop is part of the item before its length is measured, so punctuation
        // can't push a line past the width or start the next one.
        const std::string item = items[i] + (i + 1 < items.size() ? "," : ".");
        // The 1 is the space that would go before the item. At width 78, a line of 72 characters
        // still takes an item of 5 (72 + 1 + 5 = 78), but one of 6 moves to the next line. The
        // first test keeps an item wider than the whole line from leaving an indent-only line
        // before it: it stands alone and runs over.
        if (line.size() > indent.size() && line.size() + 1 + item.size() > width) {
            text += line + "\n";
            line = indent;
        }
        // A line longer than its indent already holds an item, since even an empty one brings its
        // punctuation; only then is a space needed.
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    return text + line + "\n";
}

// The options, each with its value and meaning, the meanings lined up in a
// column; an option too long for its place has its meaning on the next line.
std::string OptionTable()
{
    // Counts from the left edge, so it includes the two spaces before an option's name.
    constexpr std::size_t kColumn = 12;
    const std::string indent(kColumn, ' ');
    std::string text;
    for (const OptionDescription& option : OptionDescriptions()) {
        // "--quality fast|high|best", but "--trim[=DB]": an optional value is attached.
        const bool spaced = !option.value.empty() && !option.value.starts_with('[');
        // For "--quality fast|high|best" this is 2 + 9 + 1 + 14 = 26 characters, for "--trim[=DB]"
        // 2 + 6 + 5 = 13.
        const std::string head = "  " + std::string(option.name) + (spaced ? " " : "") + std::string(option.value);
        // At least two spaces must separate option and meaning, so a head of up to 10 characters
        // shares the line: one of 8 gets 4 spaces, one of 10 gets 2. The test also keeps the
        // unsigned subtraction from wrapping around for a head longer than the column.
        text += head + (head.size() + 2 <= kColumn ? std::string(kColumn - head.size(), ' ') : "\n" + indent);
        std::string_view meaning = option.meaning;
        // Each line break inside a meaning is followed by the indent, so "a\nb" becomes "a", then
        // "b" under it in the same column. Only the view is shortened, not the table's text, and
        // `end` is set by the condition before the step uses it.
        for (std::size_t end; (end = meaning.find('\n')) != std::string_view::npos; meaning.remove_prefix(end + 1)) {
            text += std::string(meaning.substr(0, end)) + "\n" + indent;
        }
        // What is left after the last break, or the whole meaning when it has none.
        text += std::string(meaning) + "\n";
    }
    return text;
}

}  // namespace

// Carries no line end, because HelpText() adds its own while the message for a wrong command line
// goes on after it on the same line.
std::string UsageLine(bool batch)
{
    // The parentheses are needed: + binds tighter than ?:, so without them the joined string would
    // become the condition.
    return std::string(kConverterFileName) + (batch ? " --batch [OPTION...] FILE..." : " [OPTION...] INPUT OUTPUT");
}

// The page appears in the order of the insertions below, and its last line already ends in a line
// break, so the caller prints it as it is.
std::string HelpText()
{
    const std::string p = kConverterFileName;
    std::ostringstream text;
    text << "Usage: " << UsageLine(false) << "\n"
         << "       " << UsageLine(true) << "\n"
         << "       " << p << " [OPTION...] --analyze INPUT\n"
         << "       " << p << " --help | --version\n"
         << "\n"
            "Converts INPUT, a sound file, into 4-bit ADPCM data for a handheld device\n"
            "and writes it to OUTPUT.\n"
            "\n"
            "Options:\n";
    text << OptionTable();
    // Adjacent literals are joined by the compiler, so each line needs its own \n or it runs into
    // the next. The quoted batch count mirrors the line ConvertBatch writes, and the delay before
    // progress shows rests on ProgressLine's kQuietStart; they must change together. The two size
    // formulas round differently: N*8000/R goes to the nearest, so 1000 samples at 44100 Hz give
    // 181 (from 181.4), while (N+1)/2 is a whole-number division, so 5 samples give 3 bytes.
    text << "A value may also be attached: --quality=best, --gain=-6, --loudness=-16.\n"
            "Options go before INPUT and OUTPUT. The last two arguments are always\n"
            "INPUT and OUTPUT, even when they look like options, unless the first is\n"
            "--batch; only an INPUT that reads as an option and names no file is\n"
            "taken for a missing OUTPUT. INPUT - reads standard input (a pipe is\n"
            "first copied to an unnamed temporary file); a file named - is ./-.\n"
            "\n"
            "Noise: high and best shape their coding noise by default: each 20 ms\n"
            "the sound's spectrum is analysed, and the search weighs its error so\n"
            "that the noise lies under the strong parts of the spectrum, where the\n"
            "sound masks it, rather than as a hiss over the quiet parts. It sounds\n"
            "better (most on steady music) but lowers the plain signal-to-noise\n"
            "ratio, by design. --noise=flat minimises the plain squared error\n"
            "instead: the highest SNR, and the bytes of earlier versions; right\n"
            "when the data is processed further or measured rather than listened\n"
            "to. --report gives both figures: the SNR, plain, and the weighted SNR,\n"
            "with the noise weighted as shaping weighs it (a flat noise scores\n"
            "about its SNR there; higher is better).\n"
            "\n"
            "Batch: --batch converts every FILE as a run of its own would, into\n"
            "FILE.bin (or DIR/NAME.bin with --into DIR), several at once; with\n"
            "--decode into FILE.wav. A FILE that is a folder stands for the files in\n"
            "it that a reader opens as sound (for --decode, those without a sound\n"
            "file's header), whatever their extensions, but not hidden ones; each\n"
            "entry it cannot read (or a subfolder, with --recursive) is named and\n"
            "counted as a failure. After --batch an argument starting with - is an\n"
            "option, except - alone and all after --. Two files that would write the\n"
            "same output, or one over another's input, are refused before any work,\n"
            "and an output that was not there when the batch began is never replaced\n"
            "(a file that appears there meanwhile stays). A file that fails stops no other:\n"
            "one line for each, the --report lines in the order given, and at the\n"
            "end \""
         << p
         << ": N of M files were not converted\". The status is the\n"
            "highest of the files' statuses (0 when all were converted).\n"
            "\n"
            "Progress: when standard error is a terminal, work that lasts about a\n"
            "second or more shows one line there (the file, the share done, the time\n"
            "spent and left), erased before anything else is written; none in the\n"
            "background (not the terminal's foreground job). TONVELK_PROGRESS_FD=N\n"
            "names an inherited descriptor that gets the same as lines of text, for\n"
            "a program that runs this one (see the manual).\n"
            "\n"
            "Input: a sound file in any format this build reads:\n"
         << WrappedList(ReadableFormats(), "  ", 78)
         << "(libsndfile's names: WAV covers all its PCM and float layouts, OGG holds\n"
            "Vorbis or Opus, MPEG-1/2 Audio is MP3), any sample rate, any channels.\n"
            "A 16-bit mono 8000 Hz PCM WAV file is encoded exactly as it is. Anything\n"
            "else is mixed down to mono (the channels averaged), resampled to 8000 Hz\n"
            "(high quality; neither shifted nor cut: N samples at R Hz give N*8000/R\n"
            "samples, rounded to the nearest), rounded to 16 bits, clipping what is\n"
            "too loud, and then encoded.\n"
            "--trim, --normalize and --loudness read INPUT more than once: first to\n"
            "measure its 8000 Hz mono signal (before any change of level), then to\n"
            "convert it. A level (--gain, --normalize, --loudness) is applied before\n"
            "the rounding to 16 bits, so a 16-bit mono 8000 Hz file given one is no\n"
            "longer encoded exactly as it is.\n"
            "--loudness checks what the device plays, decoded: it converts again,\n"
            "with the limiter's ceiling lower, while the true peak passes -1 dBTP, and\n"
            "with the level higher, while the loudness is more than 0.5 LU short of\n"
            "the target; a loudness still more than 1 LU short is a warning.\n"
            "A damaged file is refused. A file cut off (holding less audio than its\n"
            "header says) is converted as far as it goes, with a warning and status 0;\n"
            "--fail-on-warning makes that status 6 instead.\n"
            "\n"
            "Output: no header; two 4-bit codes a byte, the earlier sample in the low\n"
            "four bits. An odd last sample leaves the high four bits 0, so N samples\n"
            "give (N+1)/2 bytes. Every file starts from predictor 0 and step 127.\n"
            "Such data has no mark of its own: --decode refuses only a file with a\n"
            "sound file's header (status 3; --force decodes it too), and an OUTPUT\n"
            "named .wav gets a warning (with --strict it is refused, status 2).\n"
            "\n"
            "OUTPUT is written to a temporary file beside it and renamed into place\n"
            "only when complete: on any failure an existing OUTPUT stays untouched.\n"
            "A symbolic link at OUTPUT is replaced, not followed. Written into as a\n"
            "stream instead, never replaced: \"-\" (standard output), an existing FIFO,\n"
            "character device or socket, and a link to one or to standard output.\n"
            "An existing OUTPUT that is a sound file or a symbolic link is replaced\n"
            "only with --force (a name ending in .bin always is), and a terminal is\n"
            "written into only with --force.\n"
            "The input is checked first, then OUTPUT (a folder, a block device, a\n"
            "missing or unwritable folder, a name too long, an existing OUTPUT that is\n"
            "write-protected, immutable, append-only, another user's in a sticky\n"
            "folder or a mount point, a sound file or link without --force, the pipe,\n"
            "socket or file standard input reads, a terminal without --force, standard\n"
            "output closed: status 4), then the audio. Where the file system allows it the temporary file has no name\n"
            "until it is complete, so even kill -9 leaves nothing behind.\n"
            "\n"
            "Exit status:\n";
    // The cast is the one StatusCode uses for the program's return value, so the numbers listed
    // are those a shell sees. They are not padded: a two-digit status would shift its meaning one
    // column to the right.
    for (const ExitStatusDescription& d : ExitStatusTable()) {
        text << "  " << static_cast<int>(d.status) << "  " << d.meaning << "\n";
    }
    text << "On failure, one line on standard error: \"" << p << ": INPUT: reason\", with\n"
         << "control characters and invalid UTF-8 in it shown as \\xNN or \\uNNNN; for a\n"
         << "wrong command line, \"" << p << ": reason; usage: ...\". A warning is a line\n"
         << "\"" << p
         << ": INPUT: warning: ...\" after a successful conversion.\n"
            "Ended by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,\n"
            "SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, or a crash), it removes its temporary\n"
            "file and ends by that signal (a shell shows 128 + the signal number);\n"
            "a broken pipe or a file-size limit met while writing is status 4.\n";
    return text.str();
}

}  // namespace tonvelk
