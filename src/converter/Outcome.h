#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The two messages the user sees after a conversion, word for word.
inline constexpr char ConversionCompleted[] = "Conversion completed.";
inline constexpr char ConversionFailed[] = "Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.";

// The message for a finished run: "Conversion completed." on success;
// otherwise the conversion-error text and, after a blank line, the reason
// when there is one, made safe by SafeText.
QString ConversionMessage(bool succeeded, const QString& reason);

// `text` with every character that moves the cursor, ends a line or changes
// the direction of text shown escaped, as the converter shows them: C0
// controls and DEL as \xNN; C1 controls, U+2028, U+2029 and the
// bidirectional controls as \uNNNN. A backslash stays as it is (it separates
// folders on Windows), so the converter's reason, already escaped, shows as
// it arrived.
QString SafeText(const QString& text);

// The last line the converter wrote to standard error that holds more than
// blanks, without its line end; empty when there is none.
QString LastLine(const QByteArray& errorOutput);

// The message for a successful run that told more than its success: "Conversion
// completed." and, after a blank line, each of `details` (the report in
// words, the warnings) on a line of its own, each made safe by SafeText.
// Without details, exactly "Conversion completed.".
QString CompletionMessage(const QStringList& details);

// `message` (one of the above) with the files it speaks of below its first
// line: "Input: PATH" and, when given, "Output: PATH", each made safe by
// SafeText. With several runs the user can tell which one a box is about,
// and where its output went.
QString WithFiles(const QString& message, const QString& input, const QString& output);
