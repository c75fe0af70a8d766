#pragma once

#include <QString>

// Starts the converter on inputPath, looked for in the window program's own
// folder, then on PATH, and returns at once. A run that lasts shows its
// progress window (ProgressWindow), where the user can cancel it. When the
// run ends, a message box tells the user truthfully how it went; every call
// reports on its own. A cancelled run tells nothing: the user knows.
void LaunchConverter(const QString &inputPath);

// How many of the runs LaunchConverter started are still under way.
int ConversionsUnderWay();

// Stops every run under way as Cancel does, and returns once their
// converters have ended; none of them reports.
void StopConversions();
