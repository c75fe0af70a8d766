/*
 * Composes the text of the outcome box. LastLine picks a reason from standard error,
 * ConversionMessage or CompletionMessage builds the message around it, and WithFiles then inserts
 * the paths.
 */
#include "converter/Outcome.h"

#include "contract/Printable.h"

#include <QList>

// The converter's own rule, applied to the text in UTF-8.
QString SafeText(const QString& text)
{
    return QString::fromStdString(tonvelk::Printable(text.toStdString()));
}

QString ConversionMessage(bool succeeded, const QString& reason)
{
    if (succeeded)
        return QString::fromLatin1(ConversionCompleted);
    QString message = QString::fromLatin1(ConversionFailed);
    if (!reason.isEmpty())
        message += QLatin1String("\n\n") + SafeText(reason);
    return message;
}

QString LastLine(const QByteArray& errorOutput)
{
    const QList<QByteArray> lines = errorOutput.split('\n');
    // Walks back from the end, so "bad header\r\n\n" skips the empty pieces and gives "bad
    // header", its \r trimmed.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QByteArray trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return QString::fromLocal8Bit(trimmed);
    }
    return {};
}

QString CompletionMessage(const QStringList& details)
{
    QString message = QString::fromLatin1(ConversionCompleted);
    // This line end and the one before the first detail together make the blank line.
    if (!details.isEmpty())
        message += QLatin1Char('\n');
    for (const QString& detail : details)
        message += QLatin1Char('\n') + SafeText(detail);
    return message;
}

QString WithFiles(const QString& message, const QString& input, const QString& output)
{
    // SafeText escapes line ends in reasons and details, so the first one found closes the fixed
    // opening sentence; with none, the files go at the end.
    const qsizetype end = message.indexOf(QLatin1Char('\n'));
    QString files = QLatin1String("\n\nInput: ") + SafeText(input);
    if (!output.isEmpty())
        files += QLatin1String("\nOutput: ") + SafeText(output);
    return end < 0 ? message + files : message.left(end) + files + message.mid(end);
}
