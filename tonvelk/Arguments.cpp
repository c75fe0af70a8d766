#include "Arguments.h"

#include "Printable.h"

#include <algorithm>
#include <array>

namespace tonvelk {
namespace {

enum class Applies { Always, ToEncoding };

struct Option {
    OptionDescription description;
    Applies applies;
    // Takes the option's value (empty for an option without one); false when
    // the value is not one it knows.
    bool (*apply)(Arguments&, std::string_view value);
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

// Every option there is. A new one is a line here (and its effect in
// EncodeOptions); the parser and --help pick it up. Of several --fast and
// --quality, the last counts.
constexpr std::array<Option, 4> kOptions = {{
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

Arguments ParseArguments(std::span<const std::string> arguments)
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
        std::string_view value;
        if (!values.empty()) {
            if (i + 1 == options.size()) {
                throw UsageError{name + " needs one of " + values};
            }
            value = options[++i];
        }
        if (!option->apply(parsed, value)) {
            throw UsageError{name + " takes " + values + ", not '" + Printable(value) + "'"};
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
    parsed.input = paths[0];
    parsed.output = paths[1];
    return parsed;
}

}  // namespace tonvelk
