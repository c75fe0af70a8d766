#pragma once

#include <QLineEdit>

// A single-line edit box that selects its whole text when the focus moves to
// it from another control: by Tab or Shift+Tab, by the arrow keys on a
// button, by an accelerator, or by a handler giving it the focus. A mouse
// click puts the caret where it was clicked instead, and focus that only
// comes back to the box (from its own context menu, another popup, or
// another window) leaves the text and selection as they were, so the menu's
// Paste inserts at the caret as Ctrl+V does.
//
// It takes no drops: text or files dragged onto it are refused.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    // Whether focus arriving for this reason selects the whole text.
    static bool SelectsAllOnFocus(Qt::FocusReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
