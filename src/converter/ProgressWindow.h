#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class ConverterRun;
class QLabel;
class QProgressBar;
class TWindowFrame;

// The small window of one long conversion: the input's name, a progress bar,
// the time left and a Cancel button. It shows only when the run is still
// going half a second after it started, so a short conversion shows nothing;
// it belongs to `owner` (the main window) without blocking it, so each
// Convert gets a run and a window of its own. Cancel, Esc and the window's
// close button all cancel the run. The window goes away by itself when the
// run ends.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(ConverterRun *run, const QString &inputPath, QWidget *owner);

    // The time left in words, from the share done after `elapsedMs` since
    // the first share `firstShare` was told: "unknown" until there is enough
    // to go by.
    static QString TimeLeft(double firstShare, double share, qint64 elapsedMs);

protected:
    // Esc, the close button and Cancel all come here.
    void reject() override;

private:
    void ShowPlaced();
    void ShowProgress(double share);
    void Finish();

    QPointer<ConverterRun> run;
    QProgressBar *bar;
    QLabel *timeLeft;
    TWindowFrame *frame;
    QElapsedTimer clock;   // since the first share was told
    double firstShare = 0;
};
