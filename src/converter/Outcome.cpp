#include "converter/Outcome.h"

#include <QList>

QString ConversionMessage(bool succeeded, const QString &reason)
{
    if (succeeded)
        return QString::fromLatin1(ConversionCompleted);
    QString message = QString::fromLatin1(ConversionFailed);
    if (!reason.isEmpty())
        message += QLatin1String("\n\n") + reason;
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
