// The message box and the error box.
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QScreen>

class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dismissedBy_data();
    void dismissedBy();
    void messageBoxLook();
    void errorBoxLook();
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
    for (auto show : {&ShowMessage, &ShowErrorBox}) {
        MessageBoxCatcher catcher{Qt::Key(key)};
        show(QStringLiteral("Conversion completed."));   // returns once dismissed
        QCOMPARE(catcher.shown.size(), 1);
        QVERIFY2(catcher.shown.at(0).dismissed, "the key did not close the box");
    }
}

void MessageBoxTest::messageBoxLook()
{
    MessageBoxCatcher catcher;
    ShowMessage(QStringLiteral("Conversion completed."));
    const MessageBoxCatcher::Shown &box = catcher.shown.at(0);
    QCOMPARE(box.text, QStringLiteral("Conversion completed."));
    QCOMPARE(box.title, TApplication::Title());
    QCOMPARE(box.title, QStringLiteral("Messageboxtest"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.buttonCount, 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(qAbs(box.frame.center().x() - screen.center().x()) <= 2
                 && qAbs(box.frame.center().y() - screen.center().y()) <= 2,
             "not centred on the screen");
}

void MessageBoxTest::errorBoxLook()
{
    MessageBoxCatcher catcher;
    ShowErrorBox(QStringLiteral("Cannot open /tmp/x"));
    const MessageBoxCatcher::Shown &box = catcher.shown.at(0);
    QCOMPARE(box.text, QStringLiteral("Cannot open /tmp/x."));
    QCOMPARE(box.title, TApplication::Title());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.buttonCount, 1);
}

void MessageBoxTest::ctrlCCopiesTheWholeBox()
{
    QGuiApplication::clipboard()->clear();
    MessageBoxCatcher catcher;
    // Ctrl+C goes to the box before the catcher's Enter does.
    QTimer::singleShot(0, [] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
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
    QVERIFY(catcher.shown.at(0).dismissed);
}

TONVELK_TEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
