#include "ConverterProgram.h"

#include "Arguments.h"
#include "Conversion.h"
#include "ConversionError.h"
#include "HelpText.h"
#include "Printable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <ostream>
#include <vector>

namespace tonvelk {
namespace {

int StatusCode(ExitStatus status)
{
    return static_cast<int>(status);
}

void Report(std::ostream& err, const std::string& input, const std::string& reason)
{
    err << Printable(std::string(kProgram) + ": " + input + ": " + reason) << std::endl;
}

int Print(std::ostream& out, std::ostream& err, const std::string& text)
{
    out << text << std::flush;
    if (!out) {
        err << kProgram << ": cannot write to standard output" << std::endl;
        return StatusCode(ExitStatus::OutputFailed);
    }
    return StatusCode(ExitStatus::Success);
}

// Headerless 4-bit ADPCM has no mark of its own: a file no reader takes
// whose name ends in .bin, as this converter's outputs usually do, is most
// likely such data given without --decode.
std::string WithDecodeHint(const std::string& input, const ConversionError& e)
{
    std::string name = std::filesystem::path(input).extension().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e.Status() != ExitStatus::InputRefused || e.what() != kNotASoundFile || name != ".bin") {
        return e.what();
    }
    return std::string(e.what()) + "; if it is 4-bit ADPCM data from this converter, use --decode";
}

// Warnings wait until the outcome is known: a failure's one line is its
// reason alone, a success prints what it worked around. With
// --fail-on-warning the first warning is that failure, raised before the
// output is committed.
int Convert(const Arguments& arguments, std::ostream& out, std::ostream& err)
{
    const std::string& input = arguments.input;
    std::vector<std::string> warnings;
    const WarningSink warn = [&](const std::string& warning) {
        if (arguments.failOnWarning) {
            throw ConversionError(ExitStatus::Warned, warning + "; a failure with --fail-on-warning");
        }
        warnings.push_back(warning);
    };
    ConversionSummary summary;
    try {
        if (arguments.action == Arguments::Action::Decode) {
            DecodeAdpcmFile(input, arguments.output);
        } else {
            summary = EncodeSoundFile(input, arguments.output, arguments.encode, warn);
        }
    } catch (const ConversionError& e) {
        Report(err, input, arguments.encode.strict ? e.what() : WithDecodeHint(input, e));
        return StatusCode(e.Status());
    } catch (const std::bad_alloc&) {
        Report(err, input, "ran out of memory");
        return StatusCode(ExitStatus::OutOfMemory);
    }
    for (const std::string& warning : warnings) {
        Report(err, input, warning);
    }
    return arguments.report ? Print(out, err, ReportLine(input, summary) + "\n") : StatusCode(ExitStatus::Success);
}

std::string VersionText()
{
    return std::string(kProgram) + " " + TONVELK_VERSION +
           "\nWritten by Tove Nyland. Copyright 2026 Fjordlight Software.\n";
}

}  // namespace

int RunConverterProgram(std::span<const std::string> arguments, std::ostream& out, std::ostream& err)
{
    try {
        const Arguments parsed = ParseArguments(arguments);
        switch (parsed.action) {
        case Arguments::Action::Help:
            return Print(out, err, HelpText());
        case Arguments::Action::Version:
            return Print(out, err, VersionText());
        case Arguments::Action::Encode:
        case Arguments::Action::Decode:
            break;
        }
        return Convert(parsed, out, err);
    } catch (const UsageError& e) {
        err << kProgram << ": " << (e.reason.empty() ? "" : e.reason + "; ") << "usage: " << kProgram
            << " [OPTION...] INPUT OUTPUT (see " << kProgram << " --help)" << std::endl;
        return StatusCode(ExitStatus::Usage);
    }
}

}  // namespace tonvelk
