#pragma once

#include <string>
#include <string_view>

namespace tonvelk {

// Which bytes may appear in a message as they are.
enum class Shown {
    Text,        // a path or other text in the user's encoding: all but control characters
    AsciiCodes,  // a four-letter code from a file, such as a chunk id: printable ASCII only
};

// `text` made fit for a one-line message: every byte outside `shown` becomes
// '?'. The window program shows the last line of standard error, so a line
// break in a path must not split the message, nor a stray byte garble it.
std::string Printable(std::string_view text, Shown shown = Shown::Text);

}  // namespace tonvelk
