/*
 * Gathers absolute folders in search order, programFolder ahead of the PATH entries, and lets Qt
 * pick the first that holds the executable.
 */
#include "converter/FindConverter.h"

#include "converter/CommandLine.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

QString FindConverter(const QString& programFolder, const QString& searchPath)
{
    QStringList folders;
    if (QDir::isAbsolutePath(programFolder))
        folders.append(programFolder);
    const QStringList entries = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // On Linux "/usr/bin::bin" leaves only /usr/bin: the split drops the empty entry, this test
    // the relative one.
    for (const QString& entry : entries) {
        if (QDir::isAbsolutePath(entry))
            folders.append(entry);
    }
    if (folders.isEmpty())  // an empty list would make Qt search PATH itself
        return {};
    return QStandardPaths::findExecutable(QLatin1String(ConverterName), folders);
}
