#pragma once

#include <QFont>
#include <QString>

// The application's simple message box: the text, one OK button and no icon,
// the application title as caption, its frame centred on the screen and modal
// to the whole application. The text is wrapped at half the screen's width
// and the box is as large as the text needs. OK is both the default and the escape button, so Enter,
// Space (OK has the focus), Esc and the close button all dismiss it; Ctrl+C
// copies caption, text and button as plain text.
// Returns once the box is dismissed.
void ShowMessage(const QString &text);

// The error box: the same with an error icon, for errors that escaped a
// handler. The text is shown with the full-stop rule of Text::WithFullStop.
void ShowErrorBox(const QString &text);

// The text as the boxes set it: broken into lines at most `width` pixels wide
// in `font`, between words where it can and anywhere in a word longer than
// a line (a deep folder's path), as well as at its own line breaks.
QString WrapToWidth(const QString &text, const QFont &font, int width);
