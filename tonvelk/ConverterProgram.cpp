#include "ConverterProgram.h"

#include "Arguments.h"
#include "BatchConversion.h"
#include "Conversion.h"
#include "ConversionReport.h"
#include "HelpText.h"
#include "ProgressChannel.h"
#include "ProgressLine.h"
#include "common/ConversionError.h"
#include "common/Printable.h"
#include "system/SignalCleanup.h"
#include "system/StandardStreams.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace tonvelk {
namespace {

int StatusCode(ExitStatus status)
{
    return static_cast<int>(status);
}

// "tonvelk.exe: INPUT: reason", made safe to show, with its line end.
std::string MessageLine(const std::string& input, const std::string& reason)
{
    return Printable(std::string(kProgram) + ": " + input + ": " + reason) + "\n";
}

// Prints `text` on standard output; when that fails, says so in `failure`'s
// words on standard error.
int Print(std::ostream& out, std::ostream& err, const std::string& text, const std::string& failure)
{
    out << text << std::flush;
    if (!out) {
        err << failure << std::flush;
        return StatusCode(ExitStatus::OutputFailed);
    }
    return StatusCode(ExitStatus::Success);
}

int Print(std::ostream& out, std::ostream& err, const std::string& text)
{
    return Print(out, err, text, std::string(kProgram) + ": cannot write to standard output\n");
}

// The report's line; a failure names INPUT like every other.
int PrintReport(std::ostream& out, std::ostream& err, const std::string& input, const std::string& line)
{
    return Print(out, err, line, MessageLine(input, "cannot write the report to standard output"));
}

// Why no conversion may start, whatever the file: a report asked for with
// nowhere to print it. Empty when they may.
std::string RefusalOfEveryFile(const Arguments& arguments)
{
    return arguments.report && StandardOutputClosed() ? "standard output is closed" : "";
}

// Runs one conversion of `input` into `output` as the options say, telling
// `progress` how far it is: the one place the program starts a conversion.
ConversionOutcome RunOne(const Arguments& arguments, const std::string& input, const std::string& output,
                         const ConversionProgress& progress)
{
    const auto action = arguments.action == Arguments::Action::Decode ? ConversionRequest::Action::Decode
                                                                      : ConversionRequest::Action::Encode;
    return RunConversion({action, input, output, arguments.encode, arguments.failOnWarning}, progress);
}

// What a conversion prints: a failure its reason alone, a success what it
// worked around and, with --report, its figures.
FileLines Lines(const Arguments& arguments, const std::string& input, const ConversionOutcome& outcome)
{
    if (outcome.status != ExitStatus::Success) {
        return {StatusCode(outcome.status), MessageLine(input, outcome.reason), {}};
    }
    FileLines lines;
    for (const std::string& warning : outcome.warnings) {
        lines.err += MessageLine(input, warning);
    }
    if (arguments.report) {
        lines.out = ReportLine(input, outcome.summary) + "\n";
    }
    return lines;
}

int ConvertOne(const Arguments& arguments, std::ostream& out, std::ostream& err, const ProgressOutputs& outputs)
{
    if (const std::string refusal = RefusalOfEveryFile(arguments); !refusal.empty()) {
        err << MessageLine(arguments.input, refusal) << std::flush;
        return StatusCode(ExitStatus::OutputFailed);
    }
    ProgressLine line(outputs.terminal);
    ProgressChannel channel(outputs.channel);
    const auto tell = [&](double done) {
        const auto now = ProgressLine::Clock::now();
        line.Show(done, now);
        channel.Progress(done, now);
    };
    // With no one to tell, the conversion runs as it did before progress.
    const bool told = outputs.terminal >= 0 || outputs.channel >= 0;
    const ConversionOutcome outcome =
        RunOne(arguments, arguments.input, arguments.output, told ? ConversionProgress(tell) : nullptr);
    line.Erase();
    if (outcome.status == ExitStatus::Success) {
        for (const std::string& warning : outcome.warnings) {
            channel.Warning(Printable(warning));
        }
        if (arguments.action == Arguments::Action::Encode) {
            channel.Report(outcome.summary.samples, outcome.summary.bytes, SignalToNoiseDb(outcome.summary));
        }
    }
    const FileLines lines = Lines(arguments, arguments.input, outcome);
    err << lines.err << std::flush;
    return lines.out.empty() ? lines.status : PrintReport(out, err, arguments.input, lines.out);
}

// Every file converted as a single run would, their lines in the order given,
// one progress line for the whole batch, and last a count of the failures.
int ConvertBatch(const Arguments& arguments, std::ostream& out, std::ostream& err, const ProgressOutputs& outputs)
{
    const std::vector<BatchFile> files = BatchOutputs(arguments.inputs, arguments.into);
    const std::vector<std::string> clashes = BatchClashes(files);
    const std::string refusal = RefusalOfEveryFile(arguments);
    const std::string total = std::to_string(files.size());
    ProgressLine line(outputs.terminal);
    ProgressChannel channel(outputs.channel);
    int printStatus = StatusCode(ExitStatus::Success);
    const BatchOutcome outcome = RunBatch(
        files, arguments.jobs != 0 ? arguments.jobs : std::min<unsigned>(AvailableProcessors(), kMaxTemporaryFiles),
        [&](std::size_t i, const std::function<void(double)>& progress) {
            const std::string& input = files[i].input;
            if (!clashes[i].empty()) {
                return FileLines{StatusCode(ExitStatus::Usage), MessageLine(input, clashes[i]), {}};
            }
            if (!refusal.empty()) {
                return FileLines{StatusCode(ExitStatus::OutputFailed), MessageLine(input, refusal), {}};
            }
            return Lines(arguments, input, RunOne(arguments, input, files[i].output, progress));
        },
        [&](std::size_t i, const FileLines& lines) {
            line.Erase();
            err << lines.err << std::flush;
            // One complaint about standard output is enough.
            if (!lines.out.empty() && printStatus == StatusCode(ExitStatus::Success)) {
                printStatus = PrintReport(out, err, files[i].input, lines.out);
            }
        },
        [&](std::size_t filesDone, double done) {
            const auto now = ProgressLine::Clock::now();
            line.Show(done, now, std::to_string(filesDone) + " of " + total + " files, ");
            channel.Progress(done, now);
        });
    line.Erase();
    if (outcome.failed > 0) {
        err << kProgram << ": " << outcome.failed << " of " << total << " files were not converted" << std::endl;
    }
    return std::max(outcome.status, printStatus);
}

std::string VersionText()
{
    return std::string(kProgram) + " " + TONVELK_VERSION +
           "\nWritten by Tove Nyland. Copyright 2026 Fjordlight Software.\n";
}

}  // namespace

int RunConverterProgram(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                        const ProgressOutputs& progress)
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
        return parsed.batch ? ConvertBatch(parsed, out, err, progress) : ConvertOne(parsed, out, err, progress);
    } catch (const UsageError& e) {
        const bool batch = !arguments.empty() && arguments[0] == "--batch";
        err << kProgram << ": " << (e.reason.empty() ? "" : e.reason + "; ") << "usage: " << kProgram
            << (batch ? " --batch [OPTION...] FILE..." : " [OPTION...] INPUT OUTPUT") << " (see " << kProgram
            << " --help)" << std::endl;
        return StatusCode(ExitStatus::Usage);
    }
}

}  // namespace tonvelk
