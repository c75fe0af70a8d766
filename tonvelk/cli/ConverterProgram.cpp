#include "cli/ConverterProgram.h"

#include "cli/Arguments.h"
#include "cli/BatchConversion.h"
#include "cli/BatchNames.h"
#include "cli/HelpText.h"
#include "cli/SideChannelWriter.h"
#include "cli/ProgressLine.h"
#include "common/ConversionError.h"
#include "contract/Names.h"
#include "contract/Printable.h"
#include "contract/SideChannel.h"
#include "conversion/Conversion.h"
#include "conversion/ConversionReport.h"
#include "system/Files.h"
#include "system/SignalCleanup.h"
#include "system/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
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
    return Printable(std::string(kConverterFileName) + ": " + input + ": " + reason) + "\n";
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
    return Print(out, err, text, std::string(kConverterFileName) + ": cannot write to standard output\n");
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
    return (arguments.report || arguments.action == Arguments::Action::Analyze) && StandardOutputClosed()
               ? "standard output is closed"
               : "";
}

// The files of a batch and their outputs, as its options name them.
std::vector<BatchEntry> EntriesOf(const Arguments& arguments)
{
    return BatchEntries(arguments.inputs, {arguments.into, arguments.replaceExtension,
                                           arguments.action == Arguments::Action::Decode, arguments.recursive});
}

// Why the side channel may not be used: its lines would land in standard
// output or error, or in an output, whatever name the descriptor came by
// (3>&1, 3>/dev/stdout, 3>out.bin). Empty when it may.
std::string RefusalOfChannel(const Arguments& arguments, int channel)
{
    if (channel < 0) {
        return "";
    }
    const std::string name = std::string(side::kVariable) + "=" + std::to_string(channel);
    const std::string instead = "; give it a descriptor of its own";
    if (const int stream = StandardStreamOf(channel); stream >= 0) {
        return name + " is the same file as standard " + (stream == 1 ? "output" : "error") +
               ", where its lines would land among what the converter writes there" + instead;
    }
    std::vector<std::string> outputs = {arguments.output};
    if (arguments.action == Arguments::Action::Analyze) {
        outputs.clear();  // nothing written
    } else if (arguments.batch) {
        outputs.clear();
        for (const BatchEntry& entry : EntriesOf(arguments)) {
            outputs.push_back(entry.file.output);
        }
    }
    for (const std::string& output : outputs) {
        if (output != "-" && IsSameFile(channel, output)) {
            return name + " is the same file as the output " + Printable(output) +
                   ", where its lines would land in the data" + instead;
        }
    }
    return "";
}

// Runs one conversion of `input` into `output` as the options say, telling
// `progress` how far it is: the one place the program starts a conversion.
// `neverReplace`, when not empty, says why an existing output is not
// replaced (see ConversionRequest).
ConversionOutcome ConvertFile(const Arguments& arguments, const std::string& input, const std::string& output,
                              const ConversionProgress& progress, const std::string& neverReplace = {})
{
    const auto action = arguments.action == Arguments::Action::Analyze  ? ConversionRequest::Action::Analyze
                        : arguments.action == Arguments::Action::Decode ? ConversionRequest::Action::Decode
                                                                        : ConversionRequest::Action::Encode;
    return RunConversion(
        {action, input, output, arguments.encode, arguments.failOnWarning, arguments.force, neverReplace}, progress);
}

// Why a batch's output is never replaced, when it is not: one that was not
// there as the batch began is its own, and what appears there meanwhile (the
// output of another run, a file made by hand) is not; with --decode
// --name=replace none is, since coin.bin decodes to coin.wav.
std::string NeverReplaceIn(const Arguments& arguments, const std::string& output)
{
    if (arguments.action == Arguments::Action::Decode && arguments.replaceExtension) {
        return "--decode with --name=replace never replaces a file; remove it, or use --name=append";
    }
    FileFacts there;
    if (output != "-" && !FactsAt(output, false, there) && errno == ENOENT) {
        return "a batch never replaces a file that appears while it runs; convert that one again on its own";
    }
    return {};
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
    if (outcome.analysis) {
        lines.out =
            (arguments.json ? AnalysisJson(input, *outcome.analysis) : AnalysisLine(input, *outcome.analysis)) + "\n";
    } else if (arguments.report) {
        lines.out = ReportLine(input, outcome.summary) + "\n";
    }
    return lines;
}

// One INPUT OUTPUT run: its progress, its warnings and report on the side
// channel, its lines.
int ConvertSingle(const Arguments& arguments, std::ostream& out, std::ostream& err, const ProgressOutputs& outputs)
{
    if (const std::string refusal = RefusalOfEveryFile(arguments); !refusal.empty()) {
        err << MessageLine(arguments.input, refusal) << std::flush;
        return StatusCode(ExitStatus::OutputFailed);
    }
    ProgressLine line(outputs.terminal);
    SideChannelWriter channel(outputs.channel);
    // The line names the file: runs side by side on one terminal tell apart.
    const std::string named = Printable(std::filesystem::path(arguments.input).filename().string()) + ": ";
    const auto tell = [&](double done) {
        const auto now = ProgressLine::Clock::now();
        line.Show(done, now, named);
        channel.Progress(done, now);
    };
    // With no one to tell, the conversion runs as it did before progress.
    const bool told = outputs.terminal >= 0 || outputs.channel >= 0;
    const ConversionOutcome outcome =
        ConvertFile(arguments, arguments.input, arguments.output, told ? ConversionProgress(tell) : nullptr);
    line.Erase();
    if (outcome.status == ExitStatus::Success) {
        for (const std::string& warning : outcome.warnings) {
            channel.Warning(warning);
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
    const std::vector<BatchEntry> entries = EntriesOf(arguments);
    std::vector<BatchFile> files;
    for (const BatchEntry& entry : entries) {
        files.push_back(entry.file);
    }
    // An analysis writes nothing: its outputs' names do not matter.
    const bool analyze = arguments.action == Arguments::Action::Analyze;
    const std::vector<std::string> clashes =
        analyze ? std::vector<std::string>(files.size()) : BatchClashes(files, arguments.report);
    // --into's folders, for the files that will be converted.
    std::vector<std::string> folderFailures(files.size());
    std::vector<std::string> neverReplace(files.size());
    for (std::size_t i = 0; i < files.size() && !analyze; ++i) {
        if (entries[i].refusal.empty() && clashes[i].empty()) {
            neverReplace[i] = NeverReplaceIn(arguments, files[i].output);
            // No folder for an input that is not there (a network folder out
            // of reach, say): reading it says what is wrong.
            FileFacts input;
            if (FactsAt(files[i].input, true, input)) {
                folderFailures[i] = MakeOutputFolder(files[i].output);
            }
        }
    }
    const std::string refusal = RefusalOfEveryFile(arguments);
    const std::string total = std::to_string(files.size());
    ProgressLine line(outputs.terminal);
    SideChannelWriter channel(outputs.channel);
    int printStatus = StatusCode(ExitStatus::Success);
    const BatchOutcome outcome = RunBatch(
        files, arguments.jobs != 0 ? arguments.jobs : std::min<unsigned>(AvailableProcessors(), kMaxTemporaryFiles),
        [&](std::size_t i, const std::function<void(double)>& progress) {
            const std::string& input = files[i].input;
            if (!entries[i].refusal.empty()) {
                return FileLines{entries[i].status, MessageLine(input, entries[i].refusal), {}};
            }
            if (!clashes[i].empty()) {
                return FileLines{StatusCode(ExitStatus::Usage), MessageLine(input, clashes[i]), {}};
            }
            if (!refusal.empty()) {
                return FileLines{StatusCode(ExitStatus::OutputFailed), MessageLine(input, refusal), {}};
            }
            if (!folderFailures[i].empty()) {
                return FileLines{StatusCode(ExitStatus::OutputFailed), MessageLine(input, folderFailures[i]), {}};
            }
            return Lines(arguments, input, ConvertFile(arguments, input, files[i].output, progress, neverReplace[i]));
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
        err << kConverterFileName << ": " << outcome.failed << " of " << total << " files were not "
            << (analyze ? "analyzed" : "converted") << std::endl;
    }
    return std::max(outcome.status, printStatus);
}

std::string VersionText()
{
    return std::string(kConverterFileName) + " " + kVersion +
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
        case Arguments::Action::Analyze:
            break;
        }
        if (const std::string refusal = RefusalOfChannel(parsed, progress.channel); !refusal.empty()) {
            err << kConverterFileName << ": " << refusal << std::endl;
            return StatusCode(ExitStatus::Usage);
        }
        return parsed.batch ? ConvertBatch(parsed, out, err, progress) : ConvertSingle(parsed, out, err, progress);
    } catch (const UsageError& e) {
        const bool batch = !arguments.empty() && arguments[0] == "--batch";
        err << kConverterFileName << ": " << (e.reason.empty() ? "" : e.reason + "; ") << "usage: " << UsageLine(batch)
            << " (see " << kConverterFileName << " --help)" << std::endl;
        return StatusCode(ExitStatus::Usage);
    }
}

}  // namespace tonvelk
