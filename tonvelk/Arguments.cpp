#include "Arguments.h"

#include "common/Printable.h"
#include "common/SoundLevels.h"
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

enum class Applies { Always, ToEncoding, InBatch };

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

bool SetQuality(Arguments& a, std::string_view quality)
{
    constexpr std::pair<std::string_view, EncoderKind> kQualities[] = {
        {"fast", EncoderKind::Fast}, {"high", EncoderKind::High}, {"best", EncoderKind::Best}};
    for (const auto& [name, kind] : kQualities) {
        if (quality == name) {
            a.encode.encoder = kind;
            return true;
        }
    }
    return false;
}

// The option's wording names the limit.
static_assert(kMaxLevelDb == 100.0);
// The options' descriptions below quote the levels.
static_assert(kSilenceDb == -60 && kTrimMarginMs == 10 && kNormalPeakDb == -1);

// Of --gain, --normalize and --loudness the last counts: each clears the others.
void SetLevel(Arguments& a, double gainDb, bool normalize, std::optional<double> loudnessLufs)
{
    a.encode.gainDb = gainDb;
    a.encode.normalize = normalize;
    a.encode.loudnessLufs = loudnessLufs;
}

bool SetGain(Arguments& a, std::string_view decibels)
{
    const std::optional<double> value = NumberIn(decibels, -kMaxLevelDb, kMaxLevelDb);
    if (value) {
        SetLevel(a, *value, false, std::nullopt);
    }
    return value.has_value();
}

// The quietest loudness EBU R128 measures at all.
constexpr double kQuietestLufs = -70.0;

bool SetLoudness(Arguments& a, std::string_view lufs)
{
    const std::optional<double> value = NumberIn(lufs, kQuietestLufs, 0.0);
    if (value) {
        SetLevel(a, 0.0, false, *value);
    }
    return value.has_value();
}

bool SetTrim(Arguments& a, std::string_view decibels)
{
    const std::optional<double> value = NumberIn(decibels, -kMaxLevelDb, 0.0);
    if (value) {
        a.encode.trim = true;
        a.encode.trimDb = *value;
    }
    return value.has_value();
}

// Every conversion under way has its temporary file removed on a signal.
constexpr unsigned kMaxJobs = kMaxTemporaryFiles;
static_assert(kMaxJobs == 64);  // the option's wording names the limit

bool SetJobs(Arguments& a, std::string_view count)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
    if (count.empty() || error != std::errc() || end != count.data() + count.size() || value < 1 ||
        value > kMaxJobs) {
        return false;
    }
    a.jobs = value;
    return true;
}

// Every option there is. A new one is a line here (and its effect in
// EncodeOptions); the parser and --help pick it up. Of several --fast and
// --quality, the last counts; so it is of --gain, --normalize and --loudness.
constexpr std::array<Option, 13> kOptions = {{
    {{"--decode", "turn 4-bit ADPCM data back into a 16-bit mono 8000 Hz WAV file"},
     Applies::Always, [](Arguments& a, std::string_view) { a.action = Arguments::Action::Decode; return true; }},
    {{"--strict", "take only 16-bit mono 8000 Hz PCM WAV files; refuse the rest"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.encode.strict = true; return true; }},
    {{"--quality", "how the codes are chosen: fast takes the nearest code for\n"
                   "each sample (the formula of the manual, at once); high, the\n"
                   "default, searches for the codes that sound closest to the input\n"
                   "(about 1 µs a sample); best searches wider (about 8 µs a sample)",
      "fast|high|best"},
     Applies::ToEncoding, SetQuality},
    {{"--fast", "the same as --quality fast"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { return SetQuality(a, "fast"); }},
    {{"--trim", "drop the quiet (below DB dBFS, -60 without =DB) at the start\n"
                "and at the end, keeping 10 ms before the first and after the\n"
                "last louder sample; --trim=-40 cuts a hiss floor too",
      "[=DB]"},
     Applies::ToEncoding, SetTrim, "a number of decibels from -100 to 0", "-60"},
    {{"--normalize", "bring the highest peak of what the device plays to -1 dBFS\n"
                     "(silence stays as it is); reads the input more than once"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { SetLevel(a, 0.0, true, std::nullopt); return true; }},
    {{"--loudness", "bring the loudness (EBU R128, integrated) to LUFS, -16 say, so\n"
                    "a set of files sounds equally loud; never past a true peak\n"
                    "of -1 dBFS of what the device plays; reads the input more\n"
                    "than once",
      "LUFS"},
     Applies::ToEncoding, SetLoudness, "a loudness in LUFS from -70 to 0"},
    {{"--gain", "change the level by DB decibels (-6: half as loud in amplitude,\n"
                "+6: twice as loud); what goes past full scale clips. Of --gain,\n"
                "--normalize and --loudness the last one counts",
      "DB"},
     Applies::ToEncoding, SetGain, "a number of decibels from -100 to 100"},
    {{"--report", "print one line on standard output: the input, the length of\n"
                  "the sound, the output's size in bytes and its signal-to-noise\n"
                  "ratio against the 16-bit 8000 Hz samples encoded; with --trim\n"
                  "what was cut at either end, with a level the gain applied;\n"
                  "refused when OUTPUT is standard output's file (-, /dev/stdout, ...)"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.report = true; return true; }},
    {{"--fail-on-warning", "treat a warning (a file cut off, say) as a failure: status 6,\n"
                           "and OUTPUT is not written"},
     Applies::Always, [](Arguments& a, std::string_view) { a.failOnWarning = true; return true; }},
    {{"--batch", "convert each FILE into FILE.bin beside it, several at once;\n"
                 "comes first, and no argument after it is an output"},
     Applies::InBatch, [](Arguments&, std::string_view) { return true; }},
    {{"--into", "with --batch: write the outputs into the folder DIR instead,\n"
                "named after each input's file name", "DIR"},
     Applies::InBatch, [](Arguments& a, std::string_view folder) { a.into = folder; return !folder.empty(); },
     "a folder"},
    {{"--jobs", "with --batch: convert at most N files at once, 1 to 64\n"
                "(default: one for each processor it may use)", "N"},
     Applies::InBatch, SetJobs, "a whole number from 1 to 64"},
}};

const Option* FindOption(std::string_view name)
{
    const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                                 [name](const Option& o) { return o.description.name == name; });
    return it == kOptions.end() ? nullptr : &*it;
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
    return argument == "--help" || argument == "-h" || argument == "--version" ||
           FindOption(Split(argument).name) != nullptr;
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), ignored));
}

// The value of `option`, given as `given` at options[i]; moves `i` on past
// a value given as the next argument.
std::string_view ValueOf(const Option& option, const Given& given, std::span<const std::string> options,
                         std::size_t& i)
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
            all.push_back(o.description);
        }
        return all;
    }();
    return descriptions;
}

namespace {

// The command line of one conversion, or with `batch` the options of a batch
// followed by two placeholders.
Arguments ParseCommandLine(std::span<const std::string> arguments, bool batch)
{
    Arguments parsed;
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        parsed.action = Arguments::Action::Help;
        return parsed;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        parsed.action = Arguments::Action::Version;
        return parsed;
    }
    if (arguments.size() < 2) {
        throw UsageError{};
    }
    const auto paths = arguments.last(2);
    const auto options = arguments.first(arguments.size() - 2);
    std::vector<const Option*> given;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const Given argument = Split(options[i]);
        const Option* option = FindOption(argument.name);
        if (option == nullptr) {
            // "--trim -40": an optional value comes attached or not at all.
            if (i > 0 && NumberIn(options[i], -1e9, 1e9)) {
                if (const Option* previous = FindOption(Split(options[i - 1]).name);
                    previous != nullptr && !previous->valueWhenAbsent.empty()) {
                    const std::string name(previous->description.name);
                    throw UsageError{"'" + Printable(options[i]) + "' is not an option; " + name +
                                     " takes its value attached: " + name + "=" + Printable(options[i])};
                }
            }
            // "in.wav out.bin --report": the paths came first.
            if (!options[i].starts_with('-') || options[i] == "-") {
                throw UsageError{"'" + Printable(options[i]) + "' is not an option; options go before INPUT and OUTPUT"};
            }
            throw UsageError{"unknown option '" + Printable(options[i]) + "'"};
        }
        const std::string_view value = ValueOf(*option, argument, options, i);
        if (!option->apply(parsed, value)) {
            const std::string inWords(option->valueInWords);
            throw UsageError{std::string(option->description.name) + " takes " +
                             (inWords.empty() ? std::string(option->description.value) : inWords) + ", not '" +
                             Printable(value) + "'"};
        }
        given.push_back(option);
    }
    // "--report in.wav": an option where INPUT should be, and no file of
    // that name, is an OUTPUT left out rather than an input to read.
    if (IsOption(paths[0]) && !Exists(paths[0])) {
        throw UsageError{"OUTPUT is missing; options go before INPUT and OUTPUT"};
    }
    if (parsed.action == Arguments::Action::Decode) {
        for (const Option* option : given) {
            if (option->applies == Applies::ToEncoding) {
                throw UsageError{std::string(option->description.name) + " does not go with --decode"};
            }
        }
    }
    for (const Option* option : given) {
        if (option->applies == Applies::InBatch && !batch) {
            const std::string name(option->description.name);
            throw UsageError{name == "--batch" ? "--batch must be the first argument" : name + " goes only with --batch"};
        }
    }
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

// --batch [OPTION...] FILE...: the options are read as those of a single
// conversion are, the files kept as given.
Arguments ParseBatch(std::span<const std::string> arguments)
{
    std::vector<std::string> options;
    std::vector<std::string> files;
    bool filesOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (filesOnly || !argument.starts_with('-') || argument == "-") {
            files.push_back(argument);
        } else if (argument == "--") {
            filesOnly = true;
        } else {
            options.push_back(argument);
            // A value given as the next argument goes with its option; one
            // attached ("--gain=-6"), or optional ("--trim"), comes along.
            const Given given = Split(argument);
            const Option* option = FindOption(given.name);
            if (option != nullptr && !option->description.value.empty() && !given.attached &&
                option->valueWhenAbsent.empty() && i + 1 < arguments.size()) {
                options.push_back(arguments[++i]);
            }
        }
    }
    options.insert(options.end(), {"INPUT", "OUTPUT"});
    Arguments parsed = ParseCommandLine(options, true);
    if (parsed.action == Arguments::Action::Decode) {
        throw UsageError{"--decode does not go with --batch"};
    }
    if (files.empty()) {
        throw UsageError{"--batch needs at least one FILE"};
    }
    parsed.batch = true;
    parsed.input.clear();
    parsed.output.clear();
    parsed.inputs = std::move(files);
    return parsed;
}

}  // namespace

Arguments ParseArguments(std::span<const std::string> arguments)
{
    if (!arguments.empty() && arguments[0] == "--batch") {
        return ParseBatch(arguments.subspan(1));
    }
    return ParseCommandLine(arguments, false);
}

}  // namespace tonvelk
