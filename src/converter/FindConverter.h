#pragma once

#include <QString>

// The converter's full path: the window program's own folder first, then
// the absolute folders on the search path (in the PATH variable's syntax).
// Never the current directory: empty and relative PATH entries, which would
// mean it, are skipped, so a converter planted there does not run.
// Empty when none is found.
QString FindConverter(const QString& programFolder, const QString& searchPath);
