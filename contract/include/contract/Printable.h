#pragma once

#include <string>
#include <string_view>

namespace tonvelk {

// Which characters may appear in a message as they are.
enum class Shown {
    Text,  // a path or other text in UTF-8: all but the characters below
    AsciiCodes,  // a four-letter code from a file, such as a chunk id: printable ASCII only
};

// `text` made safe for a one-line message on a terminal or in the window
// program, which shows the last line of standard error. Shown escaped:
// every byte that is not valid UTF-8 as \xNN, and every character that
// moves the cursor, ends a line or changes the direction of text: C0
// controls and DEL as \xNN, C1 controls (U+0080 to U+009F), the line and
// paragraph separators and the bidirectional controls as \uNNNN.
// A backslash stays as it is: paths stay readable, and escaping text twice
// changes nothing, so a part escaped on its own may be escaped again with the
// whole message.
std::string Printable(std::string_view text, Shown shown = Shown::Text);

}  // namespace tonvelk
