#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

// A run's progress bar. Until the converter tells how far it is, it is a
// busy bar: a block that moves a step four times a second (Qt's own busy
// bar redraws some sixty times a second), told to screen readers as
// indeterminate and busy. From the first figure on (0 % too) it shows
// exactly the whole percent its row's words say, drawn at once: the share
// of its width, no more, no less. Its colour keeps a contrast of at least
// 3 : 1 with its groove in any palette.
//
// Screen readers read the percent as its value (0 to 100), and in its
// description; they are told of a new value at most four times a second.
class TRunBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TRunBar(QWidget* parent = nullptr);

    // The whole percent done, 0 to 100; a busy bar until the first.
    void ShowPercent(int percent);
    bool Busy() const { return busy; }
    // The part of the groove drawn in the bar's colour, in its pixels.
    QRect Filled() const;

    // Installs the screen readers' view of the bar; safe to call more than
    // once.
    static void InstallAccessibility();

    // The shortest time between two value changes told to screen readers.
    static constexpr int TellEveryMs = 250;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void KeepReadable();
    void TellValue();

    bool busy = true;
    bool adjusting = false;  // setting its own colour, which changes its palette
    bool untold = false;  // a value screen readers have not been told of
    int step = 0;
    QTimer stepper;
    QTimer teller;  // runs while a value told lately keeps the next waiting
};
