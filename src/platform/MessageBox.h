#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

// The application's simple message box: the text, one OK button and no icon,
// the application title as caption, its frame centred on the screen (wholly
// on it) and modal to the main window and the windows that belong to it
// (the whole application when there is no main window yet). The text is
// wrapped once, on the screen only, at half the screen's width, and the box
// is as large as the text and its caption need, but never larger than the
// free area of its screen: a text too long for that scrolls inside the
// box, OK in view, and a caption too wide is elided (Ctrl+C and screen
// readers still get the whole text). The title bar asks for a close button and no other, and the
// box is transient for the main window, minimised and restored with it. OK
// is both the default and the escape button, so Enter, Space (OK has the
// focus), Esc and the close button all dismiss it; Ctrl+C copies caption,
// text and button as plain text.
// Returns once the box is dismissed.
void ShowMessage(const QString& text);

// The error box: the same with an error icon, for errors that escaped a
// handler. The text is shown with the full-stop rule of Text::WithFullStop.
void ShowErrorBox(const QString& text);

// A question in the same box, with a warning icon and two buttons: `act`
// and `keep`. `keep` is the default and the escape button, so Enter, Esc and
// the close button all leave things as they are. Returns whether the user
// chose `act`.
bool AskToConfirm(const QString& text, const QString& act, const QString& keep);

// The same question, for something that may change while it is asked:
// restated in place (the box sized and centred again), or withdrawn, which
// ends it as `keep` would.
class TQuestion {
public:
    TQuestion(const QString& text, const QString& act, const QString& keep);
    ~TQuestion();
    // Returns once the question is answered or withdrawn: whether the user
    // chose `act`.
    bool Ask();
    void Restate(const QString& text);
    void Withdraw();

private:
    class TBox;
    std::unique_ptr<TBox> box;
};

// The lines the boxes show the text in: at most `width` pixels wide in
// `font`, broken between words where they can be and anywhere in a word
// longer than a line (a deep folder's path), as well as at the text's own
// line breaks.
QStringList WrapLines(const QString& text, const QFont& font, int width);
