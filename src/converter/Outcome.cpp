#include "converter/Outcome.h"

#include <QList>

namespace {

// The same characters the converter escapes in its messages.
bool IsControl(char32_t c)
{
    const bool c0OrDelete = c < 0x20 || c == 0x7F;
    const bool c1 = c >= 0x80 && c <= 0x9F;
    const bool separator = c == 0x2028 || c == 0x2029;
    const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
                      || (c >= 0x2066 && c <= 0x2069);
    return c0OrDelete || c1 || separator || bidi;
}

} // namespace

QString SafeText(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!IsControl(c))
            safe += QString::fromUcs4(&c, 1);
        else if (c < 0x80)
            safe += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            safe += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return safe;
}

QString ConversionMessage(bool succeeded, const QString &reason)
{
    if (succeeded)
        return QString::fromLatin1(ConversionCompleted);
    QString message = QString::fromLatin1(ConversionFailed);
    if (!reason.isEmpty())
        message += QLatin1String("\n\n") + SafeText(reason);
    return message;
}

QString LastLine(const QByteArray &errorOutput)
{
    const QList<QByteArray> lines = errorOutput.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QByteArray trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return QString::fromLocal8Bit(trimmed);
    }
    return {};
}

QString CompletionMessage(const QStringList &details)
{
    QString message = QString::fromLatin1(ConversionCompleted);
    if (!details.isEmpty())
        message += QLatin1Char('\n');
    for (const QString &detail : details)
        message += QLatin1Char('\n') + SafeText(detail);
    return message;
}
