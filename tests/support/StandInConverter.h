#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the converter: a small script named tonvelk.exe in a folder
// of its own. It writes the arguments it was given to a record file next to
// itself, one NUL after each, and the side channel's descriptor number it
// was given (TONVELK_PROGRESS_FD) to another, then behaves as the variables
// tell it:
//   STANDIN_GATE     wait until this file exists before ending
//   STANDIN_STDERR   write this to standard error
//   STANDIN_STATUS   exit with this status (0 when unset)
//   STANDIN_CRASH    end by a segmentation fault
//   STANDIN_SECONDS  first work this many seconds, as the real converter
//                    does: a temporary file beside OUTPUT, "progress" lines
//                    ten times a second on the side channel, the temporary
//                    file renamed to OUTPUT at the end, and removed on SIGTERM
//                    before it ends by that signal
//   STANDIN_SIDE     at the end, write this to the side channel (the
//                    descriptor TONVELK_PROGRESS_FD names), if there is one
class StandInConverter {
public:
    explicit StandInConverter(const QString &folder) : dir(folder)
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
PATH=/usr/bin:/bin
printf '%s\0' "$@" > '%1/record.'$$ && mv '%1/record.'$$ '%1/record'
printf '%s' "$TONVELK_PROGRESS_FD" > '%1/progress-fd'
if [ -n "$STANDIN_GATE" ]; then
  while [ ! -e "$STANDIN_GATE" ]; do sleep 0.02; done
fi
side() { [ -n "$TONVELK_PROGRESS_FD" ] && printf '%s' "$1" >&"$TONVELK_PROGRESS_FD"; }
if [ -n "$STANDIN_SECONDS" ]; then
  part="$2.part"
  : > "$part"
  trap 'rm -f "$part"; trap - TERM; kill -TERM $$' TERM
  side 'progress 0
'
  steps=$((STANDIN_SECONDS * 10)) step=0
  while [ $step -lt $steps ]; do
    sleep 0.1
    step=$((step + 1))
    thousandths=$((1000 + step * 1000 / steps))   # 1000 + share in thousandths
    if [ $step -lt $steps ]; then side "progress 0.${thousandths#1}
"; else side 'progress 1
'; fi
  done
  mv "$part" "$2"
fi
[ -n "$STANDIN_STDERR" ] && printf '%s' "$STANDIN_STDERR" >&2
[ -n "$STANDIN_SIDE" ] && side "$STANDIN_SIDE"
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

    // The side channel's descriptor number the last run was given.
    QByteArray ProgressDescriptor() const
    {
        QFile file(dir.filePath(QStringLiteral("progress-fd")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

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
