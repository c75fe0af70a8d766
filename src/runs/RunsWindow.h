#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class ConverterRun;
class QScrollArea;
class QVBoxLayout;
class TRunRow;
class TWindowFrame;

// The conversions under way, "Conversions": a row per run (TRunRow), in the
// order they began. It shows while there is a run and never takes the
// keyboard when it appears or grows: it is shown without activation and
// does not accept the focus, and a key that reaches it all the same (where
// the window system activates it anyway) goes on to the owner, where the
// user meant it. A user reaches it on purpose with F6 (Reach), which also
// leads back; Tab and Shift+Tab then move between the Cancel buttons.
//
// It lies beside its owner (the main window), over neither it nor any of
// `avoid` (the About window), wholly on the screen (Placement::Beside);
// when the screen has too little room for every row the rows scroll. It
// takes the owner's font and palette, and follows them. It does not belong
// to the owner as the boxes do, so a message box leaves it usable.
//
// On Wayland, where the compositor places every top-level window, it is a
// popup of the owner instead (no title bar, no frame): placed by the same
// rule relative to the owner, it moves with it and never takes the
// keyboard. F6 there opens it as a normal window instead, which the
// compositor places on the screen and gives the keyboard; F6 in it, or
// closing it, makes it the popup again.
class TRunsWindow : public QWidget {
    Q_OBJECT
public:
    TRunsWindow(QWidget* owner, const QList<QWidget*>& avoid);

    // A row for the run, removed once the run has ended.
    void Add(ConverterRun* run);
    QList<TRunRow*> Rows() const;

    // Installs the screen readers' view of the window and its bars; before
    // the first window is made. Safe to call more than once.
    static void InstallAccessibility();

    // Gives the window the keyboard, the first row's Cancel the focus.
    void Reach();

    // The caption, for what the window holds.
    static constexpr char Caption[] = "Conversions";

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closed only by its last run's end: a window manager's close (Alt+F4)
    // would hide runs still going.
    void closeEvent(QCloseEvent* event) override;

private:
    void Remove(TRunRow* row);
    // Gives the focus to the Cancel after the row's, else before it.
    void FocusAfter(TRunRow* row);
    void ReturnKeyboard();
    void Place();
    void Attach();
    void PlacePopup(const QRect& screen, const QRect& ownerRect, QSize wanted);
    QPoint PopupShift() const;
    void TakeOwnersLook();
    void AcceptFocus(bool accept);
    // On Wayland: made again as a normal window with the keyboard, or as
    // the popup.
    void Reopen(bool window);

    QPointer<QWidget> owner;
    QList<QPointer<QWidget>> avoid;
    QScrollArea* scroller;
    QWidget* canvas;
    QVBoxLayout* rows;
    QList<TRunRow*> shown;  // in the order they began, none that has gone
    TWindowFrame* frame = nullptr;  // none on Wayland
    bool narrow = false;  // the rows' narrow layout
    bool reached = false;  // by the user, on purpose, since it was last active
    bool asWindow = false;  // on Wayland, opened as a window for the keyboard
};
