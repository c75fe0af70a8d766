#pragma once

#include "converter/ConverterRun.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class TRunBar;

// One run's row in the runs' window, read left to right as a screen reader
// reads it: the input's name (its whole path in the tool tip and for screen
// readers, once), the progress bar, the share and time left, and Cancel.
// Its width does not depend on the path. Cancel, Space or Enter on it, and
// Esc anywhere in the row cancel this run and no other.
class TRunRow : public QWidget {
    Q_OBJECT
public:
    TRunRow(ConverterRun *run, QWidget *parent);

    ConverterRun *Run() const { return run; }
    QPushButton *CancelButton() const { return cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Refresh();

    QPointer<ConverterRun> run;
    QLabel *name;
    TRunBar *bar;
    QLabel *timeLeft;
    QPushButton *cancel;
    QTimer ticker;   // the time left counts down, or turns unknown, between news
};
