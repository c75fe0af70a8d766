/*
 * Turns failures into ConversionError exceptions that pair an exit status with a message, and
 * holds the table that describes the statuses. The Throw functions fix the status themselves, so a
 * caller supplies only the detail: damage gives InputRefused, trouble reading gives
 * InputUnreadable, and output or folder trouble gives OutputFailed. AsWarning only builds text and
 * leaves reporting it to the caller.
 */
#include "common/ConversionError.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace tonvelk {

std::span<const ExitStatusDescription> ExitStatusTable()
{
    // Static because the returned span points into it and must stay valid after the call. A
    // meaning that runs over one line carries its own line break and indent.
    static constexpr std::array<ExitStatusDescription, 7> table = {{
        {ExitStatus::Success, "the output was written completely"},
        {ExitStatus::InputUnreadable, "the input cannot be read: missing, no permission, not a regular file"},
        {ExitStatus::Usage, "wrong command line"},
        {ExitStatus::InputRefused, "the input is not audio it accepts: not a sound file, damaged, empty,\n"
                                   "     or (with --strict) not 16-bit mono 8000 Hz PCM WAV"},
        {ExitStatus::OutputFailed, "the output cannot be written: a folder, no permission, disk full,\n"
                                   "     a broken pipe, same as input"},
        {ExitStatus::OutOfMemory, "not enough memory for the conversion"},
        {ExitStatus::Warned, "a warning, with --fail-on-warning: the output was not written"},
    }};
    return table;
}

std::string AsWarning(std::string_view what)
{
    return std::string(kWarningPrefix) + std::string(what);
}

void ThrowDamaged(std::string_view what)
{
    throw ConversionError(ExitStatus::InputRefused, "is damaged: " + std::string(what));
}

void ThrowInputShrank()
{
    throw ConversionError(ExitStatus::InputUnreadable, "became shorter while it was being read");
}

[[noreturn]] void ThrowInputSystemError(int error)
{
    // The system message is copied into the exception's string at once, since a later strerror
    // call may overwrite its buffer.
    throw ConversionError(ExitStatus::InputUnreadable, std::string("cannot be read: ") + std::strerror(error));
}

void ThrowOutputSystemError(const std::string& what, int error)
{
    throw ConversionError(ExitStatus::OutputFailed, "cannot write " + what + ": " + std::strerror(error));
}

void ThrowFolderError(const std::string& folder, int error)
{
    // A folder that is not there is the one mistake with an obvious way out.
    const std::string hint = error == ENOENT ? "; make the folder first, or name one that is there" : "";
    throw ConversionError(ExitStatus::OutputFailed, "cannot write in " + folder + ": " + std::strerror(error) + hint);
}

}  // namespace tonvelk
