#pragma once

#include <QByteArray>
#include <QString>

// The converter's report figures in plain words: "3.25 s of sound, 13,000
// bytes, signal-to-noise ratio 27.4 dB" from "3.250", "13000" and "27.4"
// (or "silent" for the ratio). Empty when a figure is no number.
QString ReportInWords(const QByteArray &seconds, const QByteArray &bytes, const QByteArray &snr);

// A length of time in plain words: "3.25 s", "12 min 5 s", "1 h 0 min 12 s".
// Under a minute the seconds keep up to `decimals` decimals, trailing zeros
// left off; from a minute on, whole seconds.
QString DurationInWords(double seconds, int decimals);
