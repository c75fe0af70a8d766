#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Starts the converter on inputPath, looked for in the window program's own
// folder, then on PATH, and returns at once. The run gets a row in the runs'
// window (TRunsWindow), where the user can cancel it, and the mouse pointer
// shows that the program is busy while any run is under way. When the run
// ends, a message box tells the user truthfully how it went and of which
// file; every call reports on its own, and a minimised program asks for
// attention first. A cancelled run tells nothing: the user knows.
void LaunchConverter(const QString& inputPath);

// How many of the runs LaunchConverter started are still under way.
int ConversionsUnderWay();

// Stops every run under way as Cancel does, all at once, and calls `then`
// from the event loop once their converters have ended (within the one
// grace ConverterRun gives them); none of them reports.
void StopConversions(std::function<void()> then);

// Tells whenever a run begins or ends, with how many are then under way (a
// question about them stays true that way).
class TRunsNews : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void Changed(int underWay);
};
TRunsNews& RunsNews();
