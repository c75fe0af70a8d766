// The message box and the error box.
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QScreen>

// Shows real message and error boxes and checks how they look, which keys close them and what
// Ctrl+C copies. Showing a box blocks until it is dismissed, so each test sets up a catcher first;
// that records the box and presses a key while it is open, and the test reads the record once the
// call has returned.
class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dismissedBy_data();
    void dismissedBy();
    void look_data();
    void look();
    void ctrlCCopiesTheWholeBox();
};

void MessageBoxTest::dismissedBy_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void MessageBoxTest::dismissedBy()
{
    QFETCH(int, key);
    // Both functions share one signature, so each of the four keys is tried on both kinds of box.
    for (auto show : {&ShowMessage, &ShowErrorBox}) {
        // A new catcher for each pass, so that its list holds this box alone.
        MessageBoxCatcher catcher{Qt::Key(key)};
        show(QStringLiteral("Conversion completed."));   // returns once dismissed
        QCOMPARE(catcher.shown.size(), 1);
        QVERIFY2(catcher.shown.at(0).dismissed, "the key did not close the box");
    }
}

void MessageBoxTest::look_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::newRow("message box") << false << "Conversion completed."
                                 << "Conversion completed." << int(QMessageBox::NoIcon);
    // The error box ends the text with a full stop: "/tmp/x" is shown as "/tmp/x.".
    QTest::newRow("error box, full stop added") << true << "Cannot open /tmp/x"
                                                << "Cannot open /tmp/x." << int(QMessageBox::Critical);
}

void MessageBoxTest::look()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    MessageBoxCatcher catcher;
    (error ? ShowErrorBox : ShowMessage)(text);
    QCOMPARE(catcher.shown.size(), 1);
    const MessageBoxCatcher::Shown &box = catcher.shown.at(0);
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, TApplication::Title());
    // Pins the actual wording, which the comparison with Title() alone would not.
    QCOMPARE(box.title, QStringLiteral("Messageboxtest"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.buttonCount, 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::center rounds to whole pixels (a screen 1024 wide starting at 0 has its centre at
    // 511), so a difference of up to 2 is accepted.
    QVERIFY2(qAbs(box.frame.center().x() - screen.center().x()) <= 2
                 && qAbs(box.frame.center().y() - screen.center().y()) <= 2,
             "not centred on the screen");
}

void MessageBoxTest::ctrlCCopiesTheWholeBox()
{
    // Emptied first, so that text left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    MessageBoxCatcher catcher;
    // Ctrl+C goes to the box before the catcher's Enter does.
    QTimer::singleShot(0, [] {
        // Runs inside the box's own event loop, while ShowMessage below has not yet returned.
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        // Goes to the focused control, as typed keys do, or to the box itself if none has the
        // focus.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_C,
                        Qt::ControlModifier);
    });
    ShowMessage(QStringLiteral("Conversion error.\n\nin.wav: not a WAV file"));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("---------------------------\n"
                            "Messageboxtest\n"
                            "---------------------------\n"
                            "Conversion error.\n\nin.wav: not a WAV file\n"
                            "---------------------------\n"
                            "OK   \n"
                            "---------------------------\n"));
    // The box was still open after Ctrl+C: copying does not close it, the catcher's key does.
    QVERIFY(catcher.shown.at(0).dismissed);
}

TONVELK_TEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
