#pragma once

#include "converter/ConverterRun.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class TRunBar;

// One run's row in the runs' window, read left to right as a screen reader
// reads it: the input's name (its whole path in the tool tip and for screen
// readers, once), the progress bar, the share and time left, and Cancel.
// Its width does not depend on the path. Cancel, Space or Enter on it, and
// Esc anywhere in the row cancel this run and no other; the row then says
// "Stopping…" with its Cancel disabled until the converter has ended.
class TRunRow : public QWidget {
    Q_OBJECT
public:
    TRunRow(ConverterRun* run, QWidget* parent);

    ConverterRun* Run() const { return run; }
    QPushButton* CancelButton() const { return cancel; }
    // The narrow layout, for a screen too narrow for the row side by side:
    // the name above the bar, the share, time left and Cancel below it.
    void SetNarrow(bool narrow);
    // The width the row needs side by side.
    int WideWidth() const;

Q_SIGNALS:
    // Its Cancel, which has the focus, is about to be disabled: the run is
    // stopping.
    void LeavingFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();
    // Cancels the run; the row says so at once.
    void Stop();

    QPointer<ConverterRun> run;
    QLabel* name;
    TRunBar* bar;
    QLabel* timeLeft;
    QPushButton* cancel;
    QGridLayout* grid;
    QTimer ticker;  // the time left counts down, or turns unknown, between news
};
