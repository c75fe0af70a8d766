#include "cli/Arguments.h"

#include "common/SoundLevels.h"
#include "contract/Names.h"
#include "contract/Printable.h"
#include "system/Paths.h"
#include "system/SignalCleanup.h"
#include "system/StandardStreams.h"
#include "stages/Level.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>

namespace tonvelk {
namespace {

// StandAlone: only as the one argument (--help, --version), named in the
// usage line rather than among the options.
enum class Applies { Always, ToEncoding, InBatch, StandAlone };

struct Option {
    OptionDescription description;
    Applies applies;
    // Takes the option's value (empty for an option without one); false when
    // the value is not one it knows.
    bool (*apply)(Arguments&, std::string_view value);
    // The values it takes in words, for messages; empty when the value's
    // name in the description lists them.
    std::string_view valueInWords = {};
    // For an option whose value is optional: the value it has when none is
    // attached with '='. Such a value never comes as the next argument.
    std::string_view valueWhenAbsent = {};
};

// `text` as a number from `low` to `high`, or nothing. "+6" is as much a
// number as "6"; from_chars knows no plus sign. One sign at most: "+-6" is
// no number.
std::optional<double> NumberIn(std::string_view text, double low, double high)
{
    const std::string_view digits = text.starts_with('+') && !text.starts_with("+-") ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // (written so that "nan" fails too)
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !(value >= low && value <= high)) {
        return std::nullopt;
    }
    return value;
}

// Which of `words` ("fast|high|best", the option's value as --help shows
// it) `value` is: the value at the same place in `values` goes `into`.
// False when it is none of them.
template <typename T, std::size_t N>
bool Choose(std::string_view words, const std::array<T, N>& values, std::string_view value, T& into)
{
    std::size_t start = 0;
    for (const T& choice : values) {
        const std::size_t end = std::min(words.find('|', start), words.size());
        if (words.substr(start, end - start) == value) {
            into = choice;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The words of the values that are one of a few, each option's in the
// order of its setter's values.
constexpr std::string_view kQualityWords = "fast|high|best";
constexpr std::string_view kNoiseWords = "flat|shaped";
constexpr std::string_view kFormatWords = "text|json";
constexpr std::string_view kNamingWords = "append|replace";

bool SetQuality(Arguments& a, std::string_view quality)
{
    return Choose(kQualityWords, std::array{EncoderKind::Fast, EncoderKind::High, EncoderKind::Best}, quality,
                  a.encode.encoder);
}

// The option's wording names the limit.
static_assert(kMaxLevelDb == 100.0);
// The options' descriptions below quote the levels.
static_assert(kSilenceDb == -60 && kTrimMarginMs == 10 && kNormalPeakDb == -1 && kTrimFadeMs == 5 &&
              kMaxLimitingDb == 12);

// Of --gain, --normalize and --loudness the last counts: it replaces the level.
bool SetGain(Arguments& a, std::string_view decibels)
{
    const std::optional<double> value = NumberIn(decibels, -kMaxLevelDb, kMaxLevelDb);
    if (value) {
        a.encode.level = GainLevel{*value};
    }
    return value.has_value();
}

// The quietest loudness EBU R128 measures at all.
constexpr double kQuietestLufs = -70.0;

bool SetLoudness(Arguments& a, std::string_view lufs)
{
    const std::optional<double> value = NumberIn(lufs, kQuietestLufs, 0.0);
    if (value) {
        a.encode.level = LoudnessLevel{*value};
    }
    return value.has_value();
}

// DB (dBFS), or peak-DB: that many decibels below the file's peak.
bool SetTrim(Arguments& a, std::string_view decibels)
{
    constexpr std::string_view kPeak = "peak";
    const bool relative =
        decibels.starts_with(kPeak) && decibels.size() > kPeak.size() && decibels[kPeak.size()] == '-';
    const std::optional<double> value =
        NumberIn(relative ? decibels.substr(kPeak.size()) : decibels, -kMaxLevelDb, 0.0);
    if (value) {
        a.encode.trim = TrimChoice{*value, relative};
    }
    return value.has_value();
}

// Every conversion under way has its temporary file removed on a signal.
constexpr unsigned kMaxJobs = kMaxTemporaryFiles;
static_assert(kMaxJobs == 64);  // the option's wording names the limit

bool SetNaming(Arguments& a, std::string_view naming)
{
    return Choose(kNamingWords, std::array{false, true}, naming, a.replaceExtension);
}

bool SetFormat(Arguments& a, std::string_view format)
{
    return Choose(kFormatWords, std::array{false, true}, format, a.json);
}

bool SetJobs(Arguments& a, std::string_view count)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
    if (count.empty() || error != std::errc() || end != count.data() + count.size() || value < 1 || value > kMaxJobs) {
        return false;
    }
    a.jobs = value;
    return true;
}

// Every option there is. A new one is a line here (and its effect in
// EncodeOptions); the parser and --help pick it up. Of several --fast and
// --quality, the last counts; so it is of --gain, --normalize and --loudness.
constexpr Option kOptions[] = {
    {{"--decode", "turn 4-bit ADPCM data back into a 16-bit mono 8000 Hz WAV file;\n"
                  "refuses a WAV, AIFF, FLAC, Ogg or MP3 file (--force decodes it)"},
     Applies::Always,
     [](Arguments& a, std::string_view) {
         a.action = Arguments::Action::Decode;
         return true;
     }},
    {{"--strict", "take only 16-bit mono 8000 Hz PCM WAV files; refuse the rest"},
     Applies::ToEncoding,
     [](Arguments& a, std::string_view) {
         a.encode.strict = true;
         return true;
     }},
    {{"--quality",
      "how the codes are chosen: fast takes the nearest code for\n"
      "each sample (the formula of the manual, at once); high, the\n"
      "default, searches for the codes that sound closest to the input\n"
      "(about 1 µs a sample); best searches wider (about 8 µs a sample)",
      kQualityWords},
     Applies::ToEncoding,
     SetQuality},
    {{"--fast", "the same as --quality fast"},
     Applies::ToEncoding,
     [](Arguments& a, std::string_view) { return SetQuality(a, "fast"); }},
    {{"--noise",
      "how the searches weigh their noise: shaped, the default, hides\n"
      "it under the sound, as the ear hears best; flat gives the least\n"
      "squared error, the highest SNR (--fast is never shaped)",
      kNoiseWords},
     Applies::ToEncoding,
     [](Arguments& a, std::string_view v) {
         return Choose(kNoiseWords, std::array{NoiseShaping::Flat, NoiseShaping::Shaped}, v, a.encode.noise);
     }},
    {{"--trim",
      "drop the quiet (below DB dBFS, -60 without =DB) at the start\n"
      "and at the end, keeping 10 ms before the first and after the\n"
      "last louder sample, faded in and out over 5 ms where it cuts;\n"
      "--trim=-40 cuts a hiss floor too, --trim=peak-50 what is 50 dB\n"
      "below the file's peak. With a level that raises the sound,\n"
      "the 10 ms kept stay as loud as they came in (below DB dBFS)",
      "[=DB]"},
     Applies::ToEncoding,
     SetTrim,
     "a number of decibels from -100 to 0, or peak-DB",
     "-60"},
    {{"--normalize", "bring the highest peak of what the device plays to -1 dBFS\n"
                     "(silence stays as it is); reads the input more than once"},
     Applies::ToEncoding,
     [](Arguments& a, std::string_view) {
         a.encode.level = NormalizeLevel{};
         return true;
     }},
    {{"--loudness",
      "bring the loudness (EBU R128, integrated) to LUFS, -16 say, so\n"
      "a set of files sounds equally loud; never past a true peak\n"
      "of -1 dBTP of what the device plays: a limiter takes the few\n"
      "peaks in the way down, by 12 dB at most (past that, a warning\n"
      "says how loud it came out); reads the input more than once",
      "LUFS"},
     Applies::ToEncoding,
     SetLoudness,
     "a loudness in LUFS from -70 to 0"},
    {{"--gain",
      "change the level by DB decibels (-6: half as loud in amplitude,\n"
      "+6: twice as loud); what goes past full scale clips. Of --gain,\n"
      "--normalize and --loudness the last one counts",
      "DB"},
     Applies::ToEncoding,
     SetGain,
     "a number of decibels from -100 to 100"},
    {{"--report", "print one line on standard output: the input, the length of\n"
                  "the sound, the output's size in bytes and its signal-to-noise\n"
                  "ratio against the 16-bit 8000 Hz samples encoded; with --trim\n"
                  "what was cut at either end, with a level the gain applied, with\n"
                  "--loudness the loudness and true peak the device plays; from\n"
                  "high and best last the weighted SNR (see Noise below);\n"
                  "refused when OUTPUT is standard output's file (-, /dev/stdout, ...)"},
     Applies::ToEncoding,
     [](Arguments& a, std::string_view) {
         a.report = true;
         return true;
     }},
    {{"--analyze", "measure INPUT instead of converting it, and print one line on\n"
                   "it: its length, sample rate and channels; of the 8000 Hz mono\n"
                   "signal it becomes, the peak (dBFS), the true peak (dBTP), the\n"
                   "integrated loudness (LUFS) and loudness range (LU) of EBU R128,\n"
                   "and the quiet at either end below --trim's threshold (-60 dBFS\n"
                   "without); with --gain, --normalize or --loudness the gain a\n"
                   "conversion would apply. Takes no OUTPUT and writes nothing:\n"
                   "[OPTION...] --analyze INPUT, or --batch --analyze FILE..."},
     Applies::Always,
     [](Arguments& a, std::string_view) {
         a.action = Arguments::Action::Analyze;
         return true;
     }},
    {{"--format",
      "with --analyze: text, the default, or json, one JSON object\n"
      "a line for tools",
      kFormatWords},
     Applies::Always,
     SetFormat},
    {{"--fail-on-warning", "treat a warning (a file cut off, say) as a failure: status 6,\n"
                           "and OUTPUT is not written"},
     Applies::Always,
     [](Arguments& a, std::string_view) {
         a.failOnWarning = true;
         return true;
     }},
    {{"--force", "do what is refused to keep a mistake from costing data: replace\n"
                 "an existing OUTPUT that is a sound file (or a link; a .bin is\n"
                 "always replaced), decode a file that has a sound file's header,\n"
                 "write 4-bit data to a terminal"},
     Applies::Always,
     [](Arguments& a, std::string_view) {
         a.force = true;
         return true;
     }},
    {{"--batch", "convert each FILE into FILE.bin beside it, several at once;\n"
                 "a FILE that is a folder stands for the sound files in it;\n"
                 "comes first, and no argument after it is an output"},
     Applies::InBatch,
     [](Arguments&, std::string_view) { return true; }},
    {{"--into",
      "with --batch: write the outputs into the folder DIR instead\n"
      "(made when missing), named after each input's file name",
      "DIR"},
     Applies::InBatch,
     [](Arguments& a, std::string_view folder) {
         a.into = folder;
         return !folder.empty();
     },
     "a folder"},
    {{"--recursive", "with --batch: a folder stands for the sound files in its\n"
                     "subfolders too, their names kept relative under --into"},
     Applies::InBatch,
     [](Arguments& a, std::string_view) {
         a.recursive = true;
         return true;
     }},
    {{"--name",
      "with --batch: append .bin (.wav with --decode) to each file's\n"
      "name, the default: coin.wav.bin; or replace its extension:\n"
      "coin.bin",
      kNamingWords},
     Applies::InBatch,
     SetNaming},
    {{"--jobs",
      "with --batch: convert at most N files at once, 1 to 64\n"
      "(default: one for each processor it may use)",
      "N"},
     Applies::InBatch,
     SetJobs,
     "a whole number from 1 to 64"},
    {{"--help", "print what the converter does and how to ask for it"},
     Applies::StandAlone,
     [](Arguments& a, std::string_view) {
         a.action = Arguments::Action::Help;
         return true;
     }},
    {{"-h", "the same as --help"},
     Applies::StandAlone,
     [](Arguments& a, std::string_view) {
         a.action = Arguments::Action::Help;
         return true;
     }},
    {{"--version", "print the converter's version and who wrote it"},
     Applies::StandAlone,
     [](Arguments& a, std::string_view) {
         a.action = Arguments::Action::Version;
         return true;
     }},
};

const Option* FindOption(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [name](const Option& o) { return o.description.name == name; });
    return it == std::end(kOptions) ? nullptr : &*it;
}

// An argument as given: "--gain=-6" is the option --gain with "-6" attached.
struct Given {
    std::string_view name;
    std::optional<std::string_view> attached;
};

Given Split(std::string_view argument)
{
    const std::size_t equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string_view::npos) {
        return {argument, std::nullopt};
    }
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Whether `argument` reads as an option of this program, in either form.
bool IsOption(std::string_view argument)
{
    return FindOption(Split(argument).name) != nullptr;
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), ignored));
}

// The value of `option`, given as `given` at options[i]; moves `i` on past
// a value given as the next argument.
std::string_view ValueOf(const Option& option, const Given& given, std::span<const std::string> options, std::size_t& i)
{
    const std::string name(option.description.name);
    const std::string values(option.description.value);
    if (values.empty()) {
        if (given.attached) {
            throw UsageError{name + " takes no value"};
        }
        return {};
    }
    if (given.attached) {
        return *given.attached;
    }
    if (!option.valueWhenAbsent.empty()) {
        return option.valueWhenAbsent;
    }
    if (i + 1 == options.size()) {
        const std::string inWords(option.valueInWords);
        throw UsageError{name + " needs " + (inWords.empty() ? "one of " + values : inWords)};
    }
    return options[++i];
}

}  // namespace

std::span<const OptionDescription> OptionDescriptions()
{
    static const std::vector<OptionDescription> descriptions = [] {
        std::vector<OptionDescription> all;
        for (const Option& o : kOptions) {
            if (o.applies != Applies::StandAlone) {
                all.push_back(o.description);
            }
        }
        return all;
    }();
    return descriptions;
}

namespace {

// An argument that reads as one of the options that stand alone.
bool IsStandAlone(std::string_view name)
{
    const Option* option = FindOption(name);
    return option != nullptr && option->applies == Applies::StandAlone;
}

// A number where an option whose value is optional came just before it:
// "--trim -40" or "--trim 40". Such a value comes attached or not at all.
void RefuseDetachedValue(std::span<const std::string> options, std::size_t i)
{
    if (i == 0 || !NumberIn(options[i], -1e9, 1e9)) {
        return;
    }
    const Option* previous = FindOption(Split(options[i - 1]).name);
    if (previous == nullptr || previous->valueWhenAbsent.empty()) {
        return;
    }
    const std::string name(previous->description.name);
    const std::string value = Printable(options[i]);
    Arguments probe;
    const std::string hint = previous->apply(probe, options[i])
                                 ? ": " + name + "=" + value
                                 : ", " + std::string(previous->valueInWords) + " (" + name + "=" +
                                       std::string(previous->valueWhenAbsent) + ", say)";
    throw UsageError{"'" + value + "' is not an option; " + name + " takes its value attached" + hint};
}

// Reads `options` into `parsed`: the one parser of options, for a single
// conversion and for a batch. With `files` (a batch), an argument that is not
// an option, "-" alone and everything after "--" is a file and goes there;
// without, every argument must be an option, and "--" may only come last,
// before INPUT and OUTPUT. Returns the options given, in order.
// A path where an option should be, in a single run whose arguments from it
// on (`rest`, INPUT and OUTPUT or --analyze's INPUT included) are all paths:
// more of them than the run takes, rather than an option out of place.
[[noreturn]] void RefuseExtraPaths(std::span<const std::string> rest, bool analysis)
{
    if (analysis) {
        throw UsageError{"--analyze takes INPUT alone, no OUTPUT: it writes nothing ('" + Printable(rest.back()) +
                         "' is one argument too many)"};
    }
    std::string given;
    for (const std::string& path : rest) {
        given += (given.empty() ? "'" : ", '") + Printable(path) + "'";
    }
    throw UsageError{"one INPUT and one OUTPUT, but " + std::to_string(rest.size()) + " paths were given (" + given +
                     "); to convert many files, use --batch"};
}

bool IsPath(const std::string& argument)
{
    return !argument.starts_with('-') || argument == "-";
}

// "-loudness" for "--loudness": the option it most likely meant, or none.
const Option* MeantOption(std::string_view argument)
{
    if (!argument.starts_with('-') || argument.starts_with("--")) {
        return nullptr;
    }
    std::string doubled(1, '-');  // appended, not "-" + …: GCC 12 warns wrongly of overlap there
    doubled += argument;
    return FindOption(Split(doubled).name);
}

std::vector<const Option*> ReadOptions(std::span<const std::string> options, Arguments& parsed,
                                       std::vector<std::string>* files, std::span<const std::string> paths = {},
                                       bool analysis = false)
{
    const std::string place = files != nullptr ? "" : "; options go before INPUT and OUTPUT";
    std::vector<const Option*> given;
    bool filesOnly = false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& argument = options[i];
        if (files != nullptr && (filesOnly || !argument.starts_with('-') || argument == "-")) {
            if (!filesOnly && !Exists(argument)) {
                RefuseDetachedValue(options, i);
            }
            files->push_back(argument);
            continue;
        }
        if (argument == "--") {
            if (files == nullptr && i + 1 < options.size()) {
                throw UsageError{"'" + Printable(options[i + 1]) +
                                 "' is not an option; after -- come only INPUT and OUTPUT"};
            }
            filesOnly = true;
            continue;
        }
        const Given split = Split(argument);
        if (IsStandAlone(split.name)) {
            const std::string name(split.name);
            throw UsageError{split.attached ? name + " takes no value"
                                            : name + " stands alone; run " + std::string(kConverterFileName) + " " +
                                                  name + " by itself"};
        }
        const Option* option = FindOption(split.name);
        if (option == nullptr) {
            RefuseDetachedValue(options, i);
            // "in.wav out.bin --report": the paths came first; "a b c": one
            // too many.
            if (IsPath(argument)) {
                std::vector<std::string> rest(options.begin() + static_cast<std::ptrdiff_t>(i), options.end());
                rest.insert(rest.end(), paths.begin(), paths.end());
                if (files == nullptr && std::all_of(rest.begin(), rest.end(), IsPath)) {
                    RefuseExtraPaths(rest, analysis);
                }
                throw UsageError{"'" + Printable(argument) + "' is not an option" + place};
            }
            if (const Option* meant = MeantOption(argument)) {
                throw UsageError{"unknown option '" + Printable(argument) + "' (did you mean " +
                                 std::string(meant->description.name) + "?)"};
            }
            throw UsageError{"unknown option '" + Printable(argument) + "'"};
        }
        const std::string_view value = ValueOf(*option, split, options, i);
        if (!option->apply(parsed, value)) {
            const std::string inWords(option->valueInWords);
            throw UsageError{std::string(option->description.name) + " takes " +
                             (inWords.empty() ? std::string(option->description.value) : inWords) + ", not '" +
                             Printable(value) + "'"};
        }
        given.push_back(option);
    }
    return given;
}

// The options --analyze goes with and the one that goes only with it.
void CheckAnalysis(const Arguments& parsed, const std::vector<const Option*>& given)
{
    constexpr std::string_view kNotWithAnalysis[] = {"--decode", "--report", "--quality", "--fast", "--into", "--name"};
    const bool analyze = parsed.action == Arguments::Action::Analyze ||
                         std::any_of(given.begin(), given.end(),
                                     [](const Option* option) { return option->description.name == "--analyze"; });
    for (const Option* option : given) {
        const std::string_view name = option->description.name;
        if (analyze &&
            std::find(std::begin(kNotWithAnalysis), std::end(kNotWithAnalysis), name) != std::end(kNotWithAnalysis)) {
            throw UsageError{std::string(name) + " does not go with --analyze"};
        }
        if (!analyze && name == "--format") {
            throw UsageError{"--format goes only with --analyze"};
        }
    }
}

// Why an option of a batch was refused in a single run: --batch itself
// anywhere but first, any other without it.
UsageError OnlyInBatch(std::string_view name)
{
    return UsageError{name == "--batch" ? "--batch must be the first argument"
                                        : std::string(name) + " goes only with --batch"};
}

// --batch anywhere but first: the one mistake behind whatever else looks wrong.
void RefuseMisplacedBatch(std::span<const std::string> arguments)
{
    if (std::find(arguments.begin() + 1, arguments.end(), "--batch") != arguments.end()) {
        throw OnlyInBatch("--batch");
    }
}

// Whether a single run's command line asks for --analyze: among the
// arguments before INPUT, and before any "--".
bool AsksForAnalysis(std::span<const std::string> arguments)
{
    const auto options = arguments.first(arguments.size() - 1);
    const auto end = std::find(options.begin(), options.end(), "--");
    return std::find(options.begin(), end, "--analyze") != end || arguments.back() == "--analyze";
}

// [OPTION...] --analyze INPUT
Arguments ParseAnalysis(std::span<const std::string> arguments)
{
    if (arguments.back() == "--analyze") {
        throw UsageError{"INPUT is missing after --analyze"};
    }
    Arguments parsed;
    std::vector<const Option*> given;
    try {
        given = ReadOptions(arguments.first(arguments.size() - 1), parsed, nullptr, arguments.last(1), true);
    } catch (const UsageError&) {
        RefuseMisplacedBatch(arguments);
        throw;
    }
    for (const Option* option : given) {
        if (option->applies == Applies::InBatch) {
            throw OnlyInBatch(option->description.name);
        }
    }
    CheckAnalysis(parsed, given);
    parsed.input = arguments.back();
    return parsed;
}

// A folder where a single run wanted INPUT: its files are for --batch.
void RefuseFolderAlone(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(PathOf(path), ignored)) {
        throw UsageError{"'" + Printable(path) + "' is a folder; to convert the files in it, use --batch: " +
                         std::string(kConverterFileName) + " --batch [OPTION...] " + Printable(path)};
    }
}

// [OPTION...] INPUT OUTPUT
Arguments ParseSingle(std::span<const std::string> arguments)
{
    Arguments parsed;
    if (arguments.size() < 2) {
        const std::string only = Printable(arguments[0]);
        if (const Given split = Split(arguments[0]); IsStandAlone(split.name)) {
            throw UsageError{std::string(split.name) + " takes no value"};
        }
        if (IsOption(arguments[0])) {
            throw UsageError{"INPUT and OUTPUT are missing after '" + only + "'"};
        }
        if (arguments[0].starts_with('-') && arguments[0] != "-") {
            throw UsageError{"unknown option '" + only + "'"};
        }
        RefuseFolderAlone(arguments[0]);
        throw UsageError{"OUTPUT is missing after '" + only + "'"};
    }
    const auto paths = arguments.last(2);
    const auto options = arguments.first(arguments.size() - 2);
    std::vector<const Option*> given;
    try {
        given = ReadOptions(options, parsed, nullptr, paths);
    } catch (const UsageError&) {
        RefuseMisplacedBatch(arguments);
        throw;
    }
    // "--report in.wav": an option where INPUT should be, and no file of
    // that name, is an OUTPUT left out rather than an input to read.
    const bool pathsMarked = !options.empty() && options.back() == "--";
    if (!pathsMarked && IsOption(paths[0]) && !Exists(paths[0])) {
        RefuseFolderAlone(paths[1]);
        throw UsageError{"OUTPUT is missing after '" + Printable(paths[1]) + "'; options go before INPUT and OUTPUT"};
    }
    for (const Option* option : given) {
        const std::string name(option->description.name);
        if (parsed.action == Arguments::Action::Decode && option->applies == Applies::ToEncoding) {
            throw UsageError{name + " does not go with --decode"};
        }
        if (option->applies == Applies::InBatch) {
            throw OnlyInBatch(name);
        }
    }
    CheckAnalysis(parsed, given);
    parsed.input = paths[0];
    parsed.output = paths[1];
    // The report line would land in the middle of the encoded bytes, also
    // when OUTPUT names standard output's file some other way.
    if (parsed.report && parsed.output == "-") {
        throw UsageError{"--report prints to standard output, which OUTPUT - already takes"};
    }
    if (parsed.report && IsStandardOutput(parsed.output)) {
        throw UsageError{"--report prints to standard output, which is the same file as OUTPUT '" +
                         Printable(parsed.output) + "'"};
    }
    return parsed;
}

// --batch [OPTION...] FILE...
Arguments ParseBatch(std::span<const std::string> arguments)
{
    Arguments parsed;
    parsed.batch = true;
    CheckAnalysis(parsed, ReadOptions(arguments, parsed, &parsed.inputs));
    if (parsed.inputs.empty()) {
        throw UsageError{"--batch needs at least one FILE"};
    }
    return parsed;
}

}  // namespace

Arguments ParseArguments(std::span<const std::string> arguments)
{
    if (arguments.empty()) {
        throw UsageError{};
    }
    if (arguments.size() == 1 && IsStandAlone(arguments[0])) {
        Arguments parsed;
        FindOption(arguments[0])->apply(parsed, {});
        return parsed;
    }
    if (arguments[0] == "--batch") {
        return ParseBatch(arguments.subspan(1));
    }
    return AsksForAnalysis(arguments) ? ParseAnalysis(arguments) : ParseSingle(arguments);
}

}  // namespace tonvelk
