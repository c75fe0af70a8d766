#pragma once

#include <QByteArray>
#include <QString>

// The two messages the user sees after a conversion, word for word.
inline constexpr char ConversionCompleted[] = "Conversion completed.";
inline constexpr char ConversionFailed[] =
    "Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.";

// The message for a finished run: "Conversion completed." on success;
// otherwise the conversion-error text and, after a blank line, the reason
// when there is one.
QString ConversionMessage(bool succeeded, const QString &reason);

// The last line the converter wrote to standard error that holds more than
// blanks, without its line end; empty when there is none.
QString LastLine(const QByteArray &errorOutput);
