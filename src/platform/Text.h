#pragma once

#include <QString>

// Pure text rules of the platform layer.
namespace Text {

// The application's title from its executable's path: the directory dropped,
// the name cut before its first dot, the first character kept as it is and
// every later one in lower case ("/usr/bin/GUITonvelk" gives "Guitonvelk").
QString ApplicationTitle(const QString& executablePath);

// An error text as the error box shows it: a full stop is appended when the
// text is not empty and its last character's code is above the full stop's,
// so texts ending in ".", "!", ")", "," or a blank get none.
QString WithFullStop(const QString& text);

}  // namespace Text
