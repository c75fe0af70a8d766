#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A stand-in for the converter: the compiled test program of standin/,
// copied into a folder of its own as tonvelk.exe. What its environment makes
// it do (STANDIN_GATE, STANDIN_SECONDS, STANDIN_FLOOD, STANDIN_TELL, ...) is
// told in standin/main.cpp. It records the arguments it was given and the
// side channel's descriptor number beside itself.
class StandInConverter {
public:
    explicit StandInConverter(const QString& folder) : dir(folder)
    {
        QFile::remove(Path());
        QFile::copy(QStringLiteral(TONVELK_STANDIN), Path());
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
        parts.removeLast();  // after the last NUL
        QStringList arguments;
        for (const QByteArray& part : parts)
            arguments.append(QString::fromUtf8(part));
        return arguments;
    }

private:
    QDir dir;
};
