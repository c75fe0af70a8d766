#include "platform/Text.h"

#include <algorithm>

namespace Text {

QString ApplicationTitle(const QString& executablePath)
{
    // QFileInfo drops the directory with either kind of slash only on
    // Windows, so the last separator of both kinds is looked for here.
    const qsizetype slash =
        std::max(executablePath.lastIndexOf(QLatin1Char('/')), executablePath.lastIndexOf(QLatin1Char('\\')));
    QString name = executablePath.mid(slash + 1);
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString WithFullStop(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

}  // namespace Text
