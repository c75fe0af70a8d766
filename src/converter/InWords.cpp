/*
 * Turns the converter's figures into English phrases; ReportInWords hands its milliseconds, as
 * seconds, to DurationInWords.
 */
#include "converter/InWords.h"

#include <QLocale>

QString ReportInWords(const tonvelk::side::Report& report)
{
    // The window speaks English, so its numbers are grouped the English way.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // An absent ratio means silence and is said in words, so the optional is read only when it
    // holds a value.
    const QString ratioWords =
        !report.signalToNoiseDb
            ? QStringLiteral("silent, so no signal-to-noise ratio")
            : QStringLiteral("signal-to-noise ratio %1 dB").arg(english.toString(*report.signalToNoiseDb, 'f', 1));
    return QStringLiteral("%1 of sound, %2 bytes, %3")
        .arg(DurationInWords(double(report.milliseconds) / 1000, 3), english.toString(qulonglong(report.bytes)),
             ratioWords);
}

QString DurationInWords(double seconds, int decimals)
{
    if (seconds < 60) {
        QString figure = QString::number(seconds, 'f', decimals);
        // Zeros are stripped only after a decimal point: 3.250 becomes 3.25, while 50 with no
        // decimals must not become 5.
        if (figure.contains(QLatin1Char('.'))) {
            while (figure.endsWith(QLatin1Char('0')))
                figure.chop(1);
            if (figure.endsWith(QLatin1Char('.')))
                figure.chop(1);
        }
        return figure + QLatin1String(" s");
    }
    // Rounded before it is split, so 3599.6 becomes 3600 and reads "1 h 0 min 0 s", not "59 min 60
    // s".
    const qlonglong whole = qRound64(seconds);
    const QString minutes = QStringLiteral("%1 min %2 s").arg(whole / 60 % 60).arg(whole % 60);
    return whole < 3600 ? minutes : QStringLiteral("%1 h ").arg(whole / 3600) + minutes;
}
