#include "ConverterProgram.h"

#include "Arguments.h"
#include "Conversion.h"
#include "ConversionReport.h"
#include "common/ConversionError.h"
#include "HelpText.h"
#include "common/Printable.h"
#include "output/StandardStreams.h"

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

// The report's line; a failure names INPUT like every other.
int PrintReport(std::ostream& out, std::ostream& err, const std::string& input, const std::string& line)
{
    out << line << std::flush;
    if (!out) {
        Report(err, input, "cannot write the report to standard output");
        return StatusCode(ExitStatus::OutputFailed);
    }
    return StatusCode(ExitStatus::Success);
}

// The conversion itself is one unit (see RunConversion, which assembles it
// through ConversionChain). Warnings come with the outcome: a failure's one
// line is its reason alone, a success prints what it worked around.
int Convert(const Arguments& arguments, std::ostream& out, std::ostream& err)
{
    const std::string& input = arguments.input;
    if (arguments.report && StandardOutputClosed()) {
        Report(err, input, "standard output is closed");
        return StatusCode(ExitStatus::OutputFailed);
    }
    const ConversionOutcome outcome = RunConversion(
        {arguments.action == Arguments::Action::Decode ? ConversionRequest::Action::Decode
                                                       : ConversionRequest::Action::Encode,
         input, arguments.output, arguments.encode});
    if (outcome.status != ExitStatus::Success) {
        Report(err, input, outcome.reason);
        return StatusCode(outcome.status);
    }
    for (const std::string& warning : outcome.warnings) {
        Report(err, input, warning);
    }
    return arguments.report ? PrintReport(out, err, input, ReportLine(input, outcome.summary) + "\n")
                            : StatusCode(ExitStatus::Success);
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
