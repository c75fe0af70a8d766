#pragma once

#include <QProgressBar>
#include <QTimer>

// A run's progress bar. Until the converter tells how far it is, it is a
// busy bar: a block that moves a step four times a second (Qt's own busy
// bar redraws some sixty times a second), told to screen readers as
// indeterminate and busy. Its colour keeps a contrast of at least 3 : 1
// with its groove in any palette. It offers screen readers no actions: a
// progress bar is not set by its user.
class TRunBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TRunBar(QWidget *parent = nullptr);

    // The share done, 0 to 1; a busy bar until the first.
    void ShowShare(double share);
    bool Busy() const { return busy; }

    // Installs the screen readers' view of the bar; safe to call more than
    // once.
    static void InstallAccessibility();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void KeepReadable();

    bool busy = true;
    bool adjusting = false;   // setting its own colour, which changes its palette
    int step = 0;
    QTimer stepper;
};
