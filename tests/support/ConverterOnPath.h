#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

// For one window test: a working folder of its own, and a folder that PATH
// leads to, where the test may put a stand-in converter (the test program's
// own folder has none). Enter() goes there; Leave() puts the working folder
// and PATH back as they were and empties the converter's folder.
struct ConverterOnPath {
    QTemporaryDir work;
    QTemporaryDir converterFolder;

    bool Enter()
    {
        if (!work.isValid() || !converterFolder.isValid())
            return false;
        previousCurrent = QDir::currentPath();
        QDir::setCurrent(work.path());
        previousPath = qgetenv("PATH");
        qputenv("PATH", converterFolder.path().toLocal8Bit());
        return true;
    }

    void Leave()
    {
        qputenv("PATH", previousPath);
        QDir::setCurrent(previousCurrent);
        QDir(converterFolder.path()).removeRecursively();
        QDir().mkpath(converterFolder.path());
    }

private:
    QString previousCurrent;
    QByteArray previousPath;
};
