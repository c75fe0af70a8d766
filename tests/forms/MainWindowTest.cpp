// The main window as a user meets it: its description, the keyboard, the
// Convert and Browse buttons, resizing and closing.
#include "ConverterOnPath.h"
#include "MessageBoxCatcher.h"
#include "StandInConverter.h"
#include "TestMain.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app/Runs.h"
#include "converter/Outcome.h"
#include "platform/Geometry.h"
#include "platform/OpenDialog.h"
#include "platform/Placement.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Reads the live font of Form1, so expected places scale with whatever font the form really got.
// It needs Form1 to exist and so works only between init() and cleanup().
int TextHeight()
{
    return QFontMetrics(Form1->font()).height();
}

// The place of a control in the window's client area.
QRect PlaceInWindow(const QWidget* control)
{
    // mapTo() climbs the chain of parents, so a control nested inside the scroll area is still
    // measured from the window's corner. The result moves when the area is scrolled.
    return {control->mapTo(Form1, QPoint(0, 0)), control->size()};
}

// Whether a converter run is under way. A launch sets the busy cursor before
// it returns, while the run itself and its message box come later from the
// event loop: a check that nothing was launched has to look here.
bool Launched()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

// Answers OpenDialog1 once it runs modally, with what `answer` does.
void WhenDialogRuns(std::function<void(QFileDialog*)> answer)
{
    // The zero timer fires at the next turn of an event loop, which here is the modal loop of the
    // dialog. That is why this function has to be called before the click that opens the dialog:
    // the click does not return until the dialog is closed. With Form1 as context, the callback is
    // dropped if the form is deleted first.
    QTimer::singleShot(0, Form1, [answer] {
        QFileDialog* dialog = Form1->OpenDialog1->Dialog();
        // A failed check in here returns from the lambda only; the test function that made the
        // click carries on.
        if (!dialog || !dialog->isVisible())
            QFAIL("the open dialog is not up");
        // A check failing inside `answer` leaves only `answer`, so the code below still gets to
        // close the dialog.
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();  // never leave the test hanging
    });
}

// Types a name into the dialog's file-name box and confirms, as a user does.
void TypeAndConfirm(QFileDialog* dialog, const QString& name)
{
    // The name is that of the line edit inside Qt's own widget dialog. A native dialog has no such
    // child, so the lookup relies on the DontUseNativeDialog option that
    // openDialogSettingsAndPlace() checks.
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(box);
    box->setText(name);
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

// Drives the real form through synthetic keys, clicks and events, with a fresh pair of windows for
// each test function and data row. The tests share the globals Form1 and Form2 and the working
// directory that `folders` sets up. Browse blocks in a modal loop, so its tests queue the answer
// first, click, and check as soon as the click returns. Convert only launches, so its tests put a
// StandInConverter and mostly a MessageBoxCatcher in place, click, and then wait for the result to
// arrive through the event loop.
class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data-driven one;
    // cleanup() follows in the same rhythm, also after a failure.
    void init();
    void cleanup();

    void description();
    void buttonsAreNoDefaultButtons();
    void caretInEmptyBoxAtStartupAndEnterDoesNothing();
    void focusMoves_data();
    void focusMoves();
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void editSelectsAllUnlessClicked();
    void focusReasonsThatSelectAll_data();
    void focusReasonsThatSelectAll();
    void contextMenuKeepsCaretAndSelection_data();
    void contextMenuKeepsCaretAndSelection();
    void dropsAreRefused();
    void convertWithEmptyBoxFocusesIt();
    void convertPassesTheTextUnchanged_data();
    void convertPassesTheTextUnchanged();
    void browseConfirmReplacesTextAndMovesWorkingDirectory();
    void browseAcceptsNameInMissingFolder();
    void browseCancelKeepsTypedText();
    void browsePrefilledWithLastConfirmedNotTheBox();
    void openDialogSettingsAndPlace();
    void controlsFixedOnResizeWithScrollBarsWhenShrunk();
    void closingMainWindowEndsProgramWithAboutOpen();
    void closingWhileConvertingAsksFirst();

private:
    // Lives as long as the test object, while Enter() and Leave() bracket the single tests.
    // StandInConverter objects are built on its converterFolder, and its work folder is the
    // current directory a test starts in.
    ConverterOnPath folders;
};

void MainWindowTest::init()
{
    // Comes before the windows, so they are built and shown with the folders already in place. If
    // it fails, the test function is skipped.
    QVERIFY(folders.Enter());

    Form1 = new TForm1;
    Form2 = new TForm2;
    Form1->show();
    // Until the window is active QApplication::focusWidget() is null, and the many focus checks
    // would fail for no reason of the form's.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void MainWindowTest::cleanup()
{
    // A run a failing test left going ends in a modal box; it is answered
    // here rather than left to block the next test.
    {
        MessageBoxCatcher catcher;
        // Runs the event loop while it polls, so the pending run can finish and its box can be
        // answered. With no run under way the first look succeeds and costs no time.
        QTRY_VERIFY_WITH_TIMEOUT(!Launched(), 20000);
    }
    // Both windows go before the folders are left, and the globals are cleared so that nothing can
    // reach a deleted form between two tests.
    delete Form2;
    delete Form1;
    Form2 = nullptr;
    Form1 = nullptr;
    folders.Leave();
}

// Compares the freshly shown form with its design values. Places and sizes go through
// Geometry::ScaleDesignRect() with the live text height, so the expected values follow the
// installed font instead of assuming the designed one.
void MainWindowTest::description()
{
    QCOMPARE(Form1->windowTitle(), QStringLiteral("GUI Tonvelk for Sony Clie"));
    // The stored size and position are the outer frame's.
    QCOMPARE(Form1->frameGeometry(), QRect(315, 233, 389, 131));
    QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));
    // 8 pt is 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    QCOMPARE(Form1->font().pixelSize(), 11);  // 8 pt at 96 dpi
    QVERIFY(!Form1->windowIcon().isNull());

    // Rectangles are x, y, width, height in design units. Edit1 ends at 72 + 225 = 297, seven
    // units short of the button column at 304, and the buttons follow one another 32 units apart,
    // at 8, 40 and 72.
    const struct {
        QWidget* control;
        QRect design;
        QString caption;
    } controls[] = {
        {Form1->Edit1, {72, 8, 225, 21}, ""},
        {Form1->Button1, {304, 8, 75, 25}, "Browse"},
        {Form1->Button2, {304, 72, 75, 25}, "Convert"},
        {Form1->Button3, {304, 40, 75, 25}, "About"},
    };
    for (const auto& c : controls) {
        QCOMPARE(PlaceInWindow(c.control), Geometry::ScaleDesignRect(c.design, TextHeight()));
        // The cast gives null for Edit1, so its empty caption is never compared; the text of the
        // box is checked after the loop.
        if (auto* button = qobject_cast<QPushButton*>(c.control))
            QCOMPARE(button->text(), c.caption);
    }
    QCOMPARE(Form1->Edit1->text(), QString());

    // Labels keep their designed place and take the size of their captions.
    const struct {
        QLabel* label;
        QPoint design;
    } labels[] = {{Form1->Label1, {9, 12}}, {Form1->Label2, {8, 72}}, {Form1->Label3, {8, 88}}};
    for (const auto& l : labels) {
        // A size of zero is enough here because only the top left corner is used. The size of a
        // label is held against its sizeHint() instead.
        const QRect design = Geometry::ScaleDesignRect({l.design, QSize(0, 0)}, TextHeight());
        QCOMPARE(PlaceInWindow(l.label).topLeft(), design.topLeft());
        QCOMPARE(l.label->size(), l.label->sizeHint());
    }
    QCOMPARE(Form1->Label1->text(), QStringLiteral("File Name:"));
    QCOMPARE(Form1->Label2->text(), QStringLiteral("GUITonvelk v1.0"));
    QVERIFY(Form1->Label3->text().contains(QStringLiteral("Fjordlight Software  ")));
    QVERIFY(Form1->Label3->text().endsWith(QStringLiteral("fjordlight.example.org")));
    // The notice stays clear of the buttons.
    QVERIFY(PlaceInWindow(Form1->Label3).right() < PlaceInWindow(Form1->Button2).left());
}

// A default or auto-default button could be pressed by Enter while the focus is elsewhere in a
// dialog, and an ampersand in a caption would turn the letter after it into an Alt shortcut.
void MainWindowTest::buttonsAreNoDefaultButtons()
{
    for (QPushButton* button : {Form1->Button1, Form1->Button2, Form1->Button3}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY2(!button->text().contains('&'), "no accelerator keys");
    }
}

void MainWindowTest::caretInEmptyBoxAtStartupAndEnterDoesNothing()
{
    StandInConverter converter(folders.converterFolder.path());
    MessageBoxCatcher catcher;
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    // Qt reports the keypad's Enter as a key of its own, with the keypad modifier, so a handler
    // can treat it differently from Return.
    QTest::keyClick(Form1->Edit1, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY2(!Launched(), "Enter in the box started the converter");
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    // Launched() speaks for Convert; this speaks for About.
    QVERIFY(!Form2->isVisible());
}

// The from and to columns hold object names, which focusMoves() looks up in the form. Keys and
// modifiers travel as plain integers and are cast back there.
void MainWindowTest::focusMoves_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");
    const int none = Qt::NoModifier;
    // Tab order: Edit1, Browse, Convert, About, while the buttons stand
    // Browse, About, Convert on screen.
    QTest::newRow("tab from box") << "Edit1" << int(Qt::Key_Tab) << none << "Button1";
    QTest::newRow("tab from Browse") << "Button1" << int(Qt::Key_Tab) << none << "Button2";
    QTest::newRow("tab from Convert") << "Button2" << int(Qt::Key_Tab) << none << "Button3";
    QTest::newRow("tab wraps") << "Button3" << int(Qt::Key_Tab) << none << "Edit1";
    // Shift+Tab arrives in Qt as Key_Backtab with Shift held, not as Key_Tab.
    QTest::newRow("shift+tab wraps") << "Edit1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "Button3";
    QTest::newRow("shift+tab from Browse") << "Button1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "Edit1";
    QTest::newRow("right") << "Button1" << int(Qt::Key_Right) << none << "Button2";
    // The arrows follow the tab order and not the layout: Down from Convert at y 72 leads to About
    // at y 40, which is higher on screen.
    QTest::newRow("down") << "Button2" << int(Qt::Key_Down) << none << "Button3";
    QTest::newRow("right wraps") << "Button3" << int(Qt::Key_Right) << none << "Edit1";
    QTest::newRow("down wraps") << "Button3" << int(Qt::Key_Down) << none << "Edit1";
    QTest::newRow("left") << "Button3" << int(Qt::Key_Left) << none << "Button2";
    QTest::newRow("up") << "Button2" << int(Qt::Key_Up) << none << "Button1";
    QTest::newRow("left to box") << "Button1" << int(Qt::Key_Left) << none << "Edit1";
    // Only the buttons give the focus away on an arrow key; the box keeps it for sideways and
    // downward arrows alike.
    QTest::newRow("arrows in the box move the caret") << "Edit1" << int(Qt::Key_Right) << none << "Edit1";
    QTest::newRow("down in the box") << "Edit1" << int(Qt::Key_Down) << none << "Edit1";
}

void MainWindowTest::focusMoves()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    auto* start = Form1->findChild<QWidget*>(from);
    start->setFocus(Qt::OtherFocusReason);
    // Makes sure the row really starts where it says. Without it, a row could end on the right
    // control without the key having done anything.
    QCOMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), Form1->findChild<QWidget*>(to));
}

// A bare Return, Enter or Space presses the button. Shift, Ctrl or Alt with Return does not,
// whereas the keypad modifier that comes with Enter does not count as one of these.
void MainWindowTest::keysOnAFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("presses");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
    QTest::newRow("a letter") << int(Qt::Key_C) << int(Qt::NoModifier) << false;
}

// Tries one key on two buttons whose press can be seen without a conversion. It relies on the new
// form having an empty box and on the About window starting hidden.
void MainWindowTest::keysOnAFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, presses);
    // Convert with an empty box gives the box the focus: a visible press.
    Form1->Button2->setFocus();
    QTest::keyClick(Form1->Button2, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(!Launched(), "Convert with an empty box started the converter");
    // The cast gives both branches of the conditional a common pointer type; TEdit and the button
    // class do not convert to each other.
    QCOMPARE(QApplication::focusWidget(), presses ? static_cast<QWidget*>(Form1->Edit1) : Form1->Button2);
    // About, pressed by the same key, shows the About window.
    Form1->Button3->setFocus();
    QTest::keyClick(Form1->Button3, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // For keys that must not press, the window is hidden at the first look and the wait ends at
    // once; for the others it allows the window time to show.
    QTRY_COMPARE(Form2->isVisible(), presses);
}

// Reaches the box by real input: Shift+Tab and Left must select the text, a click must not.
// focusReasonsThatSelectAll() covers the same rule by focus reason.
void MainWindowTest::editSelectsAllUnlessClicked()
{
    Form1->Edit1->setText(QStringLiteral("/home/user/alarm.wav"));
    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Form1->Edit1->selectedText(), Form1->Edit1->text());

    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Left);
    QCOMPARE(Form1->Edit1->selectedText(), Form1->Edit1->text());

    // Leaving the box drops its selection, which the next line confirms. Otherwise the empty
    // selection after the click would prove nothing about the click itself.
    Form1->Button1->setFocus();
    QCOMPARE(Form1->Edit1->selectedText(), QString());
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    QCOMPARE(Form1->Edit1->selectedText(), QString());
}

// Focus that moves to the box from another control selects its text; focus
// that only comes back to it (from a popup, another window) or comes by a
// click does not.
void MainWindowTest::focusReasonsThatSelectAll_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("selects");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("accelerator") << int(Qt::ShortcutFocusReason) << true;
    QTest::newRow("a handler") << int(Qt::OtherFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("back from a popup") << int(Qt::PopupFocusReason) << false;
    QTest::newRow("window active again") << int(Qt::ActiveWindowFocusReason) << false;
}

void MainWindowTest::focusReasonsThatSelectAll()
{
    QFETCH(int, reason);
    QFETCH(bool, selects);
    Form1->Edit1->setText(QStringLiteral("/home/user/alarm.wav"));
    // Position 6 lies just after "/home/", away from both the start and the end at 20, where
    // setText() leaves the caret. A caret moved to either end by the focus change would therefore
    // show.
    Form1->Edit1->setCursorPosition(6);
    Form1->Button1->setFocus();
    Form1->Edit1->setFocus(Qt::FocusReason(reason));
    QCOMPARE(Form1->Edit1->selectedText(), selects ? Form1->Edit1->text() : QString());
    if (!selects)
        QCOMPARE(Form1->Edit1->cursorPosition(), 6);
}

// Right-click, then Paste from the menu: the clipboard's text goes in at the
// caret, or over the selection, as Ctrl+V puts it; Esc closes the menu and
// leaves everything as it was.
void MainWindowTest::contextMenuKeepsCaretAndSelection_data()
{
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("/home/user/alarm.wav");
    // Offset 11 is just past "/home/user/". With nothing selected, "sounds/" goes in before
    // "alarm.wav"; a selection of 5 covers "alarm", so only ".wav" remains after the pasted text.
    QTest::newRow("Paste at the caret") << 11 << 0 << true << QStringLiteral("/home/user/sounds/alarm.wav");
    QTest::newRow("Paste over the selection") << 11 << 5 << true << QStringLiteral("/home/user/sounds/.wav");
    QTest::newRow("Esc with a caret") << 11 << 0 << false << path;
    QTest::newRow("Esc with a selection") << 11 << 5 << false << path;
}

void MainWindowTest::contextMenuKeepsCaretAndSelection()
{
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(bool, paste);
    QFETCH(QString, expected);
    QGuiApplication::clipboard()->setText(QStringLiteral("sounds/"));
    TEdit* box = Form1->Edit1;
    box->setText(QStringLiteral("/home/user/alarm.wav"));
    // Gives the box the focus by mouse, which selects nothing, before the row's own caret or
    // selection is set.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    box->setSelection(selectionStart, selectionLength);
    // Done only for an empty selection, because setCursorPosition() clears any selection there is.
    if (!selectionLength)
        box->setCursorPosition(selectionStart);
    const QString selected = box->selectedText();

    // The box's menu pops up without blocking.
    const QPoint at(box->width() / 2, box->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (paste) {
        QAction* pasteAction = nullptr;
        for (QAction* action : menu->actions()) {
            // Menu texts may carry an ampersand for the mnemonic and the shortcut after the word,
            // as in "&Paste" followed by Ctrl+V. Hence the ampersand is removed and only the
            // beginning compared.
            if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste")))
                pasteAction = action;
        }
        QVERIFY(pasteAction);
        // Return triggers the highlighted action, so Paste has to be made the active one first.
        menu->setActiveAction(pasteAction);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Closing the menu hands the focus back to the box. This is the case where selecting all would
    // destroy the caret or selection checked below.
    QTRY_COMPARE(QApplication::focusWidget(), box);

    QCOMPARE(box->text(), expected);
    if (paste) {
        // "sounds/" has 7 characters, so the caret ends at 11 + 7 = 18 whether or not a selection
        // was replaced.
        QCOMPARE(box->cursorPosition(), selectionStart + 7);
        QCOMPARE(box->selectedText(), QString());
    } else {
        QCOMPARE(box->selectedText(), selected);
        // setSelection() leaves the caret at the end of the selection, here 11 + 5 = 16; with no
        // selection it is simply 11.
        QCOMPARE(box->cursorPosition(), selectionStart + selectionLength);
    }
}

// Nothing in the window takes a drop, so the window system refuses text or
// files dragged onto it.
void MainWindowTest::dropsAreRefused()
{
    QVERIFY(!Form1->acceptDrops());
    // The search is recursive and so includes inner widgets such as the viewport of the scroll
    // area. A QLineEdit accepts drops by default, so the box passes only if that was turned off.
    const QList<QWidget*> widgets = Form1->findChildren<QWidget*>();
    for (const QWidget* widget : widgets)
        QVERIFY2(!widget->acceptDrops(), qPrintable(widget->objectName()));
}

void MainWindowTest::convertWithEmptyBoxFocusesIt()
{
    StandInConverter converter(folders.converterFolder.path());
    MessageBoxCatcher catcher;
    // Moves the focus off the box, where it is at startup, so that finding it there afterwards is
    // the work of the click.
    Form1->Button1->setFocus();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY2(!Launched(), "Convert with an empty box started the converter");
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
}

void MainWindowTest::convertPassesTheTextUnchanged_data()
{
    QTest::addColumn<QString>("text");
    // Blanks count as a file name: the box is not trimmed before it is tested for being empty.
    QTest::newRow("only blanks") << "   ";
    // The outer blanks, the semicolon and the $( ) would be changed or interpreted if the name
    // were trimmed or passed through a shell.
    QTest::newRow("relative with blanks and shell syntax") << " my tone; $(id).wav ";
    QTest::newRow("non-ASCII") << "/tmp/Grüße æøå.wav";
}

void MainWindowTest::convertPassesTheTextUnchanged()
{
    QFETCH(QString, text);
    StandInConverter converter(folders.converterFolder.path());
    MessageBoxCatcher catcher;
    Form1->Edit1->setText(text);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    // The click only launches. The message box comes at the end of the run, so once it is caught
    // the arguments can be read too.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.shown.size(), 1, 20000);
    // The message names full paths while the converter receives the text as typed. A relative name
    // is resolved against the current directory; the "/tmp/" row is absolute and stays as it is.
    const QString input = QDir::current().absoluteFilePath(text);
    QCOMPARE(catcher.shown.at(0).text, WithFiles(QStringLiteral("Conversion completed."), input, input + ".bin"));
    QCOMPARE(converter.Arguments(), QStringList({text, text + ".bin"}));
    QCOMPARE(Form1->Edit1->text(), text);
}

void MainWindowTest::browseConfirmReplacesTextAndMovesWorkingDirectory()
{
    QTemporaryDir sounds;
    const QString file = QDir(sounds.path()).filePath(QStringLiteral("door bell.wav"));
    QFile(file).open(QIODevice::WriteOnly);
    Form1->Edit1->setText(QStringLiteral("typed before"));
    // The lambda may capture locals by reference, since it runs during the click below, while they
    // are still alive.
    WhenDialogRuns([&](QFileDialog* dialog) { TypeAndConfirm(dialog, file); });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Edit1->text(), file);
    // The temporary folder may be reached through a symbolic link, so both sides are resolved
    // before they are compared.
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(sounds.path()).canonicalFilePath());
}

// The file dialog is in AnyFile mode, so a name need not exist to be confirmed. The text is taken
// over, but the working directory stays where it was, as there is no such folder to move to.
void MainWindowTest::browseAcceptsNameInMissingFolder()
{
    const QString name = QDir(folders.work.path()).filePath(QStringLiteral("missing/new tone.wav"));
    WhenDialogRuns([&](QFileDialog* dialog) { TypeAndConfirm(dialog, name); });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Edit1->text(), name);
    QCOMPARE(QDir::currentPath(), QDir(folders.work.path()).path());  // unchanged
}

void MainWindowTest::browseCancelKeepsTypedText()
{
    Form1->Edit1->setText(QStringLiteral("typed by hand"));
    WhenDialogRuns([](QFileDialog* dialog) {
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Leaves a different name in the dialog before cancelling, so a name taken over in spite
        // of the cancel would show up in Edit1.
        box->setText(QStringLiteral("/somewhere/else.wav"));
        dialog->reject();
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("typed by hand"));
}

void MainWindowTest::browsePrefilledWithLastConfirmedNotTheBox()
{
    QTemporaryDir sounds;
    const QString file = QDir(sounds.path()).filePath(QStringLiteral("alarm.wav"));
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY2(!Form1->OpenDialog1->Dialog(), "the file dialog is built before it is needed");
    // Tells a callback that never reached the name box from one that found it empty, which is the
    // expected result.
    QString firstName = QStringLiteral("<unset>");
    WhenDialogRuns([&](QFileDialog* dialog) {
        firstName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        TypeAndConfirm(dialog, file);
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(firstName, QString());
    // Kept to show further down that the second Browse reuses the same dialog object instead of
    // building another.
    const QFileDialog* kept = Form1->OpenDialog1->Dialog();

    Form1->Edit1->setText(QStringLiteral("/edited/by/hand.wav"));
    QStringList prefilled;
    WhenDialogRuns([&](QFileDialog* dialog) {
        // Read before reject(), while the dialog is still up: it must offer the file confirmed
        // last time, although the box has since been edited.
        prefilled = dialog->selectedFiles();
        dialog->reject();
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(prefilled, QStringList({file}));
    QCOMPARE(Form1->OpenDialog1->Dialog(), kept);
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("/edited/by/hand.wav"));
}

void MainWindowTest::openDialogSettingsAndPlace()
{
    // Set only at the very end of the lambda, so it stays false if the callback never ran or left
    // early at a failed comparison.
    bool checked = false;
    WhenDialogRuns([&](QFileDialog* dialog) {
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // This mode is what lets browseAcceptsNameInMissingFolder() confirm a file that does not
        // exist.
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
        QVERIFY(dialog->isSizeGripEnabled());
        QVERIFY(dialog->defaultSuffix().isEmpty());
        for (const QWidget* part : dialog->findChildren<QComboBox*>(QStringLiteral("fileTypeCombo")))
            QVERIFY2(!part->isVisible(), "a type list is shown");
        QVERIFY(!Form1->isEnabled() || QApplication::activeModalWidget() == dialog);
        const QRect monitor = Form1->screen()->availableGeometry();
        // The expected corner is worked out from the outer frame of the dialog as it was really
        // shown, and from the part of the screen that panels and taskbars leave free.
        QCOMPARE(dialog->frameGeometry().topLeft(), Placement::DialogPosition(monitor, dialog->frameGeometry().size()));
        checked = true;
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QVERIFY(checked);
}

void MainWindowTest::controlsFixedOnResizeWithScrollBarsWhenShrunk()
{
    QList<QWidget*> controls{Form1->Label1,  Form1->Label2,  Form1->Label3, Form1->Edit1,
                             Form1->Button1, Form1->Button2, Form1->Button3};
    // Filled in the order of `controls`, so the two lists share their indexes; entry 4 is Button1,
    // which the last check uses.
    QList<QRect> designed;
    for (QWidget* control : controls)
        designed.append(PlaceInWindow(control));
    auto* scroller = Form1->findChild<QScrollArea*>();
    QVERIFY(scroller);

    Form1->resize(900, 700);
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(PlaceInWindow(controls.at(i)), designed.at(i));
    QVERIFY(!scroller->horizontalScrollBar()->isVisible());
    QVERIFY(!scroller->verticalScrollBar()->isVisible());

    // The size the controls need. Going below it by 100 across and 40 down makes both scroll bars
    // necessary.
    const QSize reach = Form1->ControlExtent();
    Form1->resize(reach.width() - 100, reach.height() - 40);
    QCoreApplication::processEvents();
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
    // Only sizes are compared here, since places in the window depend on how far the area is
    // scrolled.
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls.at(i)->size(), designed.at(i).size());

    // Scrolled all the way, the far corner of the controls comes into view.
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    // At full scroll the right edge of the contents meets that of the viewport, so Button1 keeps
    // its designed distance from it. For example, with a reach of 379, a designed right edge of
    // 378 and a viewport 265 wide, it should stand at 265 - (379 - 378) = 264.
    QCOMPARE(PlaceInWindow(Form1->Button1).right(),
             scroller->viewport()->width() - (reach.width() - designed.at(4).right()));
}

void MainWindowTest::closingMainWindowEndsProgramWithAboutOpen()
{
    // A loop the close fails to end ends here, with a status of its own.
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(10000);

    Form2->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    // Queued so that the close happens inside exec(); closing before the loop runs would leave it
    // nothing to end.
    QTimer::singleShot(0, Form1, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!Form1->isVisible());

    // Closing only the About window hides it and leaves the program running:
    // the loop goes on until told otherwise, and ends with the status it is
    // told.
    Form1->show();
    Form2->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QTimer::singleShot(0, Form2, &QWidget::close);
    // Status 7 differs from the 0 of a normal end and the 1 of the `stuck` timer, so getting it
    // back shows that the loop outlived the closing of the About window.
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 7);
    QVERIFY(!Form2->isVisible());
    QVERIFY(Form1->isVisible());
}

void MainWindowTest::closingWhileConvertingAsksFirst()
{
    StandInConverter converter(folders.converterFolder.path());
    qputenv("STANDIN_SECONDS", "30");
    Form1->Edit1->setText("long.wav");
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    qunsetenv("STANDIN_SECONDS");
    const QString part = QDir(folders.work.path()).filePath("long.wav.bin.part");
    // Waits until the run has really begun to write, so that the closes below meet a partial file
    // that can be kept or removed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(part), 20000);

    // The question's default, Enter, keeps working.
    {
        // In a block of its own, so that it is gone before the second catcher, with its other
        // answer, takes over.
        MessageBoxCatcher catcher;
        // close() returns false when the window refuses to close. The question is asked and
        // answered within this call, so its outcome can be checked straight away.
        QVERIFY(!Form1->close());
        QCOMPARE(catcher.shown.size(), 1);
        QCOMPARE(catcher.shown.at(0).text,
                 QStringLiteral("A conversion is still running.\n\nStop it and quit? Its output "
                                "file will not be written."));
        QCOMPARE(catcher.shown.at(0).buttonCount, 2);
        QVERIFY(Form1->isVisible());
        QCOMPARE(ConversionsUnderWay(), 1);
        QVERIFY(QFile::exists(part));
    }

    // Stop and Quit: the converter is stopped as Cancel stops it, nothing
    // else is asked or told, and the program ends with status 0.
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(10000);
    // Answers with the named button and stays to the end of the test, so any further box would
    // raise the count above the single question expected.
    MessageBoxCatcher catcher(QStringLiteral("Stop and Quit"));
    QTimer::singleShot(0, Form1, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(catcher.shown.size(), 1);
    QCOMPARE(ConversionsUnderWay(), 0);
    QVERIFY(!Launched());
    // Neither the partial file nor a finished "long.wav.bin" may remain. "long.wav" was only typed
    // and never created, so the folder has to be empty.
    QCOMPARE(QDir(folders.work.path()).entryList(QDir::Files), QStringList());
}

TONVELK_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
