#pragma once

#include <QFileDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

// The open-file dialog of a window, kept for the window's lifetime. It opens
// pre-filled with the name confirmed last (its own FileName, never the
// caller's text), accepts any name (neither the file nor its folder has to
// exist), lists every file, has the default title, one file, a size grip.
// It is modal to the whole application and placed on the monitor that shows
// its owner: centred across, a third of the free height above it.
class TOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget *owner);

    // Runs the dialog; true when the user confirmed a name. On confirmation
    // FileName holds its full path and the working directory becomes its
    // folder, so relative paths typed afterwards resolve against it.
    bool Execute();

    QString FileName;

    // Where a dialog of the given outer size goes on a monitor's free area.
    static QPoint PositionOn(const QRect &monitor, QSize dialog);
};
