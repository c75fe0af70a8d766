/*
 * Holds the meaning of each listed exit status and turns system error numbers into
 * ConversionError, with a status that depends on which side failed, input or output.
 */
#include "ConversionError.h"

#include <array>
#include <cstring>

namespace tonvelk {

std::span<const ExitStatusDescription> ExitStatusTable()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array<ExitStatusDescription, 5> table = {{
        {ExitStatus::Success, "the output was written completely"},
        {ExitStatus::InputUnreadable,
         "the input cannot be read: missing, no permission, not a regular file"},
        {ExitStatus::Usage, "wrong command line"},
        {ExitStatus::InputRefused, "the input is not audio it accepts: not WAV, wrong format, damaged"},
        {ExitStatus::OutputFailed, "the output cannot be written: no permission, disk full, same as input"},
    }};
    return table;
}

void ThrowInputSystemError(int error)
{
    // The error number comes in as an argument, so a caller can save errno before later calls
    // overwrite it.
    throw ConversionError(ExitStatus::InputUnreadable,
                          std::string("cannot be read: ") + std::strerror(error));
}

void ThrowOutputSystemError(const std::string& what, int error)
{
    throw ConversionError(ExitStatus::OutputFailed,
                          "cannot write " + what + ": " + std::strerror(error));
}

}  // namespace tonvelk
