/*
 * Turns the arguments into an encoding, a decoding or a printed text, and the result into an exit
 * status. RunCommandLine chooses by the number of arguments before it looks at their wording.
 * Convert maps the exceptions it catches to a status and one line on the error stream, and Print
 * does the same for a failed write to the output stream.
 */
#include "CommandLine.h"

#include "Conversion.h"
#include "ConversionError.h"

#include <ostream>
#include <sstream>

namespace tonvelk {
namespace {

constexpr const char* kProgram = "tonvelk.exe";

// A message is one line: the window program shows the last line of standard
// error, so a control character in a path must not split or garble it.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        // The cast matters where char is signed: byte 0xC3 of a UTF-8 name would be -61, count as
        // below 0x20 and become '?'. As 195 it passes unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

void Report(std::ostream& err, const std::string& input, const std::string& reason)
{
    // Cleans the joined line, so a line break in the reason is caught as well as one in the path;
    // the real line end is added after.
    err << OneLine(std::string(kProgram) + ": " + input + ": " + reason) << std::endl;
}

int Convert(bool decode, const std::string& input, const std::string& output, std::ostream& err)
{
    try {
        if (decode) {
            DecodeAdpcmFile(input, output);
        } else {
            // A warning is printed as it arrives and leaves the status alone, so an encoding that
            // warned can still return Success.
            EncodeWavFile(input, output, [&](const std::string& warning) { Report(err, input, warning); });
        }
        return static_cast<int>(ExitStatus::Success);
    } catch (const ConversionError& e) {
        Report(err, input, e.what());
        return static_cast<int>(e.Status());
    } catch (const std::bad_alloc&) {
        // Shares its status with unreadable input, so only the message tells the two apart.
        Report(err, input, "out of memory");
        return static_cast<int>(ExitStatus::InputUnreadable);
    }
}

int Print(std::ostream& out, std::ostream& err, const std::string& text)
{
    // The flush pushes buffered text out before the stream is tested; without it, Success could be
    // returned for text that never arrived.
    out << text << std::flush;
    if (!out) {
        err << kProgram << ": cannot write to standard output" << std::endl;
        return static_cast<int>(ExitStatus::OutputFailed);
    }
    return static_cast<int>(ExitStatus::Success);
}

}  // namespace

std::string HelpText()
{
    std::ostringstream text;
    text << "Usage: tonvelk.exe INPUT OUTPUT\n"
            "       tonvelk.exe --decode INPUT OUTPUT\n"
            "       tonvelk.exe --help | --version\n"
            "\n"
            "Converts INPUT, an uncompressed 16-bit mono 8000 Hz WAV file, into 4-bit\n"
            "ADPCM data for a handheld device and writes it to OUTPUT. With --decode,\n"
            "turns such ADPCM data back into a 16-bit mono 8000 Hz WAV file, so you can\n"
            "listen to what the device will play.\n"
            "\n"
            "Two arguments are always INPUT and OUTPUT, even when one looks like an\n"
            "option.\n"
            "\n"
            "Input: a RIFF WAVE file in PCM format (or extensible format with a PCM\n"
            "sub-format), 1 channel, 8000 samples per second, 16 bits per sample.\n"
            "Other chunks are skipped. A data chunk that claims more than the file holds\n"
            "is read up to the file's end, with a warning.\n"
            "\n"
            "Output: no header; two 4-bit codes a byte, the earlier sample in the low\n"
            "four bits. An odd last sample leaves the high four bits 0, so N samples\n"
            "give (N+1)/2 bytes. Every file starts from predictor 0 and step 127.\n"
            "\n"
            "OUTPUT is written to a temporary file beside it and renamed into place\n"
            "only when complete: on any failure an existing OUTPUT stays untouched.\n"
            "A symbolic link at OUTPUT is replaced, not followed.\n"
            "\n"
            "Exit status:\n";
    // The rows come from the shared table, in its order, so a status added there appears here too.
    for (const ExitStatusDescription& d : ExitStatusTable()) {
        text << "  " << static_cast<int>(d.status) << "  " << d.meaning << "\n";
    }
    text << "On failure, one line on standard error: \"tonvelk.exe: INPUT: reason\".\n"
            "Ended by SIGINT, SIGTERM or SIGHUP, it removes its temporary file and\n"
            "ends by that signal (a shell shows 128 + the signal number).\n";
    return text.str();
}

int RunCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err)
{
    // Only a lone argument can be an option: with two, they are paths whatever
    // they look like, because the window program passes a user's file names
    // unchanged.
    if (arguments.size() == 2) {
        return Convert(false, arguments[0], arguments[1], err);
    }
    // With only two arguments this is not reached: "--decode a.bin" encodes a file named --decode
    // into a.bin.
    if (arguments.size() == 3 && arguments[0] == "--decode") {
        return Convert(true, arguments[1], arguments[2], err);
    }
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        return Print(out, err, HelpText());
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        return Print(out, err,
                     std::string(kProgram) + " " + TONVELK_VERSION +
                         "\nWritten by Tove Nyland. Copyright 2026 Fjordlight Software.\n");
    }
    // Reached with no arguments, one unknown argument, three that do not start with --decode, or
    // more than three; no file has been touched.
    err << kProgram << ": usage: tonvelk.exe [--decode] INPUT OUTPUT (see tonvelk.exe --help)" << std::endl;
    return static_cast<int>(ExitStatus::Usage);
}

}  // namespace tonvelk
