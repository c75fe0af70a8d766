#pragma once

#include "contract/SideChannel.h"

#include <QString>

// The converter's report figures in plain words: "3.25 s of sound, 13,000
// bytes, signal-to-noise ratio 27.4 dB" from "report 3.250 13000 27.4".
QString ReportInWords(const tonvelk::side::Report& report);

// A length of time in plain words: "3.25 s", "12 min 5 s", "1 h 0 min 12 s".
// Under a minute the seconds keep up to `decimals` decimals, trailing zeros
// left off; from a minute on, whole seconds.
QString DurationInWords(double seconds, int decimals);
