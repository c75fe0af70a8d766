#pragma once

#include <QString>

// The application's simple message box: the text, one OK button and no icon,
// the application title as caption, centred on the screen and modal to the
// whole application. OK is both the default and the escape button, so Enter,
// Space (OK has the focus), Esc and the close button all dismiss it; Ctrl+C
// copies caption, text and button as plain text.
// Returns once the box is dismissed.
void ShowMessage(const QString &text);

// The error box: the same with an error icon, for errors that escaped a
// handler. The text is shown with the full-stop rule of Text::WithFullStop.
void ShowErrorBox(const QString &text);
