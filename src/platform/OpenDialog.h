#pragma once

#include <QObject>
#include <QString>

class QFileDialog;
class TWindowFrame;

// The open-file dialog component of a window: no window of its own until
// first run, then one Qt file dialog kept for the window's lifetime (building
// it costs more than the rest of the start-up). It opens pre-filled with the
// name confirmed last (its own FileName, never the caller's text), lists
// every file, has the default title and takes one file. On Windows it is the
// system's own dialog, placed by Windows. Elsewhere it is Qt's: it accepts
// any name (neither the file nor its folder has to exist), has a size grip,
// is placed by its frame on the monitor that shows its owner
// (Placement::DialogPosition), wholly on that monitor's free area, and
// however it closes, its completion list closes with it. Either way it is
// modal to the whole application, and the owner is the active window again
// with the focus where it was.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* owner);

    // Runs the dialog; true when the user confirmed a name. On confirmation
    // FileName holds its full path, with the system's separators, and the
    // working directory becomes its folder, so relative paths typed
    // afterwards resolve against it.
    bool Execute();

    QString FileName;

    // The Qt dialog, once Execute has built it.
    QFileDialog* Dialog() const { return dialog; }

private:
    void Build();
    void Place();
    void CloseItsPopups();

    QWidget* owner;
    QFileDialog* dialog = nullptr;
    TWindowFrame* frame = nullptr;
};
