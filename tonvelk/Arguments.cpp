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
    void (*apply)(Arguments&);
};

// Every option there is. A new one is a line here (and its effect in
// EncodeOptions); the parser and --help pick it up.
constexpr std::array<Option, 2> kOptions = {{
    {{"--decode", "turn 4-bit ADPCM data back into a 16-bit mono 8000 Hz WAV file"},
     Applies::Always, [](Arguments& a) { a.action = Arguments::Action::Decode; }},
    {{"--strict", "take only 16-bit mono 8000 Hz PCM WAV files; refuse the rest"},
     Applies::ToEncoding, [](Arguments& a) { a.encode.strict = true; }},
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
    std::vector<const Option*> given;
    for (const std::string& argument : arguments.first(arguments.size() - 2)) {
        const Option* option = FindOption(argument);
        if (option == nullptr) {
            throw UsageError{"unknown option '" + Printable(argument) + "'"};
        }
        option->apply(parsed);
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
