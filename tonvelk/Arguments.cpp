#include "Arguments.h"

#include "common/Printable.h"
#include "common/SoundLevels.h"
#include "output/SignalCleanup.h"
#include "output/StandardStreams.h"
#include "stages/Level.h"

#include <algorithm>
#include <array>
#include <charconv>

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
};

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

bool SetGain(Arguments& a, std::string_view decibels)
{
    // "+6" is as much a number as "6"; from_chars knows no plus sign.
    // One sign at most: from_chars takes the minus, so "+-6" would pass.
    const std::string_view digits =
        decibels.starts_with('+') && !decibels.starts_with("+-") ? decibels.substr(1) : decibels;
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // (written so that "nan" fails too)
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !(value >= -kMaxLevelDb && value <= kMaxLevelDb)) {
        return false;
    }
    a.encode.gainDb = value;
    a.encode.normalize = false;
    return true;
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
// --quality, the last counts; so it is of --gain and --normalize.
constexpr std::array<Option, 11> kOptions = {{
    {{"--decode", "turn 4-bit ADPCM data back into a 16-bit mono 8000 Hz WAV file"},
     Applies::Always, [](Arguments& a, std::string_view) { a.action = Arguments::Action::Decode; return true; }},
    {{"--strict", "take only 16-bit mono 8000 Hz PCM WAV files; refuse the rest"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.encode.strict = true; return true; }},
    {{"--quality", "how the codes are chosen: fast takes the nearest code for\n"
                   "each sample (the classic bytes, at once); high, the default,\n"
                   "searches for the codes that sound closest to the input (about\n"
                   "1 us a sample); best searches wider (about 8 us a sample)",
      "fast|high|best"},
     Applies::ToEncoding, SetQuality},
    {{"--fast", "the same as --quality fast"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { return SetQuality(a, "fast"); }},
    {{"--trim", "drop the quiet (below -60 dBFS) at the start and at the end,\n"
                "keeping 10 ms before the first and after the last louder sample"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.encode.trim = true; return true; }},
    {{"--normalize", "bring the highest peak to -1 dBFS (silence stays as it is);\n"
                     "reads the input twice"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.encode.normalize = true; return true; }},
    {{"--gain", "change the level by DB decibels (-6: half as loud in amplitude,\n"
                "+6: twice as loud); what goes past full scale clips. Of --gain\n"
                "and --normalize the last one counts",
      "DB"},
     Applies::ToEncoding, SetGain, "a number of decibels from -100 to 100"},
    {{"--report", "print one line on standard output: the input, the length of\n"
                  "the sound, the output's size in bytes and its signal-to-noise\n"
                  "ratio against the 16-bit 8000 Hz samples encoded; refused when\n"
                  "OUTPUT is standard output's file (-, /dev/stdout, ...)"},
     Applies::ToEncoding, [](Arguments& a, std::string_view) { a.report = true; return true; }},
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
        const Option* option = FindOption(options[i]);
        if (option == nullptr) {
            throw UsageError{"unknown option '" + Printable(options[i]) + "'"};
        }
        const std::string name(option->description.name);
        const std::string values(option->description.value);
        const std::string inWords(option->valueInWords);
        std::string_view value;
        if (!values.empty()) {
            if (i + 1 == options.size()) {
                throw UsageError{name + " needs " + (inWords.empty() ? "one of " + values : inWords)};
            }
            value = options[++i];
        }
        if (!option->apply(parsed, value)) {
            throw UsageError{name + " takes " + (inWords.empty() ? values : inWords) + ", not '" + Printable(value) +
                             "'"};
        }
        given.push_back(option);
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
            const Option* option = FindOption(argument);
            if (option != nullptr && !option->description.value.empty() && i + 1 < arguments.size()) {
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
