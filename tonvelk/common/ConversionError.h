#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tonvelk {

// The converter's exit statuses. Scripts can tell the kinds of failure apart;
// ExitStatusTable() describes each one for --help.
enum class ExitStatus : int {
    Success = 0,
    InputUnreadable = 1,  // missing, no permission, not a regular file, read error
    Usage = 2,  // wrong command line
    InputRefused = 3,  // readable, but not audio this converter accepts
    OutputFailed = 4,  // output cannot be written: a folder, permission, disk full, same file as input
    OutOfMemory = 5,  // the conversion needed more memory than it could get
    Warned = 6,  // a warning, which --fail-on-warning makes a failure
};

struct ExitStatusDescription {
    ExitStatus status;
    const char* meaning;
};

std::span<const ExitStatusDescription> ExitStatusTable();

// A failure that ends the conversion: the status to exit with and the reason,
// worded to follow "tonvelk.exe: INPUT: ".
class ConversionError : public std::runtime_error {
public:
    ConversionError(ExitStatus status, const std::string& reason) : std::runtime_error(reason), status_(status) { }

    ExitStatus Status() const { return status_; }

private:
    ExitStatus status_;
};

// The reason for a file no reader takes.
inline constexpr std::string_view kNotASoundFile = "is not a sound file it can read";

// Where the conversion reports a problem it works around; the conversion
// goes on, unless the sink throws.
using WarningSink = std::function<void(const std::string&)>;

// The words every warning begins with, and the prefix put on: "warning: WHAT".
inline constexpr std::string_view kWarningPrefix = "warning: ";
std::string AsWarning(std::string_view what);

// "is damaged: WHAT": the input breaks its own format (ExitStatus::InputRefused).
[[noreturn]] void ThrowDamaged(std::string_view what);
// What a file that holds none of the audio it announces is said to be.
inline constexpr std::string_view kEndsBeforeAudio = "it ends before any of its audio";

// "became shorter while it was being read": the input ended before the size
// it had when it was opened.
[[noreturn]] void ThrowInputShrank();
// "cannot be read: <system message>" for the input, from an errno value.
[[noreturn]] void ThrowInputSystemError(int error);
// "cannot write <what>: <system message>", from an errno value.
[[noreturn]] void ThrowOutputSystemError(const std::string& what, int error);
// "cannot write in <folder>: <system message>", from an errno value.
[[noreturn]] void ThrowFolderError(const std::string& folder, int error);

}  // namespace tonvelk
