#pragma once

#include <QString>

// Starts the converter on inputPath, looked for in the window program's own
// folder, then on PATH, and returns at once. When the run ends, a message box
// tells the user truthfully how it went; every call reports on its own.
void LaunchConverter(const QString &inputPath);
