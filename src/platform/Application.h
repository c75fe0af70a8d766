#pragma once

#include <QApplication>
#include <QPointer>

class TForm;

// The application object. Beside what QApplication does, it catches an
// exception that escapes any event handler at event dispatch, shows its text
// in the error box and lets the program go on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The title of the running program, derived from its executable's name
    // (see Text::ApplicationTitle). It captions the message and error boxes.
    static QString Title();

    // The first form created. Closing it ends the program; closing any other
    // form only hides it (see TForm). Secondary forms belong to it.
    QPointer<TForm> MainForm;

    // Before a show of any other top-level window (the About window, a
    // message box): makes it transient for the main form, so the window
    // manager treats it as that window's own: no task-bar entry of its own,
    // kept in front of it, minimised and restored with it. Qt sets the link
    // on X11 for dialog-typed windows only.
    static void BelongToMainForm(QWidget* window);

    // Whether the user's latest press was a key rather than a mouse button:
    // a window opened then shows where the keyboard focus is.
    static bool KeyboardInUse();

private:
    static bool keyboardInUse;
};
