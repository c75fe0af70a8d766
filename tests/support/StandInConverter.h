#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the converter: a small script named tonvelk.exe in a folder
// of its own. It writes the arguments it was given to a record file next to
// itself, one NUL after each, then behaves as the variables tell it:
//   STANDIN_GATE     wait until this file exists before ending
//   STANDIN_STDERR   write this to standard error
//   STANDIN_STATUS   exit with this status (0 when unset)
//   STANDIN_CRASH    end by a segmentation fault
class StandInConverter {
public:
    explicit StandInConverter(const QString &folder) : dir(folder)
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
PATH=/usr/bin:/bin
printf '%s\0' "$@" > '%1/record.tmp' && mv '%1/record.tmp' '%1/record'
if [ -n "$STANDIN_GATE" ]; then
  while [ ! -e "$STANDIN_GATE" ]; do sleep 0.02; done
fi
[ -n "$STANDIN_STDERR" ] && printf '%s' "$STANDIN_STDERR" >&2
[ -n "$STANDIN_CRASH" ] && kill -SEGV $$
exit "${STANDIN_STATUS:-0}"
)").arg(folder);
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(script.toUtf8());
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString Path() const { return dir.filePath(QStringLiteral("tonvelk.exe")); }
    bool Ran() const { return QFile::exists(dir.filePath(QStringLiteral("record"))); }

    // The arguments of the last run.
    QStringList Arguments() const
    {
        QFile file(dir.filePath(QStringLiteral("record")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> parts = file.readAll().split('\0');
        parts.removeLast();   // after the last NUL
        QStringList arguments;
        for (const QByteArray &part : parts)
            arguments.append(QString::fromUtf8(part));
        return arguments;
    }

private:
    QDir dir;
};
