// The message box and the error box.
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QScreen>

class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dismissedBy_data();
    void dismissedBy();
    void look_data();
    void look();
    void ctrlCCopiesTheWholeBox();
    void wrapToWidth_data();
    void wrapToWidth();
    void wrappedOnceAtHalfTheScreen_data();
    void wrappedOnceAtHalfTheScreen();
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
        show(QStringLiteral("Conversion completed."));  // returns once dismissed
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
    const MessageBoxCatcher::Shown& box = catcher.shown.at(0);
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, TApplication::Title());
    QCOMPARE(box.title, QStringLiteral("Messageboxtest"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.buttonCount, 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(qAbs(box.frame.center().x() - screen.center().x()) <= 2 &&
                 qAbs(box.frame.center().y() - screen.center().y()) <= 2,
             "not centred on the screen");
}

void MessageBoxTest::ctrlCCopiesTheWholeBox()
{
    QGuiApplication::clipboard()->clear();
    MessageBoxCatcher catcher;
    // Ctrl+C goes to the box before the catcher's Enter does.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_C, Qt::ControlModifier);
    });
    ShowMessage(QStringLiteral("Conversion error.\n\nin.wav: not a WAV file"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("---------------------------\n"
                                                                  "Messageboxtest\n"
                                                                  "---------------------------\n"
                                                                  "Conversion error.\n\nin.wav: not a WAV file\n"
                                                                  "---------------------------\n"
                                                                  "OK   \n"
                                                                  "---------------------------\n"));
    QVERIFY(catcher.shown.at(0).dismissed);
}

// Lines at most the width, broken between words where they can be and
// anywhere in a word too long for a line; nothing lost but blanks at a break.
void MessageBoxTest::wrapToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");  // at least; -1: exactly as given
    const QString deep =
        QStringLiteral("/home/user/") + QStringLiteral("a-long-folder-name/").repeated(30) + QStringLiteral("tone.wav");
    QTest::newRow("fits") << "Conversion completed." << -1;
    QTest::newRow("own line breaks kept") << "Conversion error.\n\nin.wav: not a WAV file" << -1;
    QTest::newRow("a path longer than a line") << deep << 3;
    QTest::newRow("words") << QStringLiteral("many words ").repeated(40).trimmed() << 3;
    QTest::newRow("reason with a deep path")
        << "Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.\n\ntonvelk.exe: " + deep +
               ": No such file or directory"
        << 5;
}

void MessageBoxTest::wrapToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    const QFont font = QApplication::font();
    const int width = 300;
    const QStringList got = WrapLines(text, font, width);
    const QString wrapped = got.join(QLatin1Char('\n'));
    if (lines < 0)
        QCOMPARE(wrapped, text);
    else
        QVERIFY2(got.size() >= lines, qPrintable(wrapped));
    const QFontMetrics metrics(font);
    for (const QString& line : got)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QString rejoined = wrapped;
    QString original = text;
    QCOMPARE(rejoined.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
             original.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
}

// Wrapped once, on the screen only: the label holds the text as given (a
// screen reader reads no inserted line breaks) and shows it in lines at most
// half the screen wide; the box is as large as the text needs (a short one
// under half the screen wide), centred and wholly on the screen, and at least
// as wide as its caption.
void MessageBoxTest::wrappedOnceAtHalfTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLong");
    QTest::newRow("short") << QStringLiteral("Conversion completed.") << false;
    QTest::newRow("a deep path, no blank to break at")
        << QStringLiteral("tonvelk.exe: /home/user/") + QStringLiteral("deeper/").repeated(80) +
               QStringLiteral("x.wav: gone")
        << true;
    QTest::newRow("the conversion error with a long reason")
        << QStringLiteral("Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.\n\n"
                          "tonvelk.exe: /srv/recordings/2025/") +
               QStringLiteral("a-rather-deep-folder-name/").repeated(6) +
               QStringLiteral("missing.wav: No such file or directory")
        << true;
    // Far taller than the screen once wrapped: it scrolls inside the box.
    QTest::newRow("a reason taller than the screen")
        << QStringLiteral("tonvelk.exe: /home/user/") + QStringLiteral("deeper/").repeated(2000) +
               QStringLiteral("x.wav: gone")
        << true;
}

void MessageBoxTest::wrappedOnceAtHalfTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, isLong);
    MessageBoxCatcher catcher;
    ShowMessage(text);
    QCOMPARE(catcher.shown.size(), 1);
    const MessageBoxCatcher::Shown& box = catcher.shown.at(0);
    QCOMPARE(box.text, text);
    QCOMPARE(box.labelText, text);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(box.textWidth <= screen.width() / 2, qPrintable(QString::number(box.textWidth)));
    if (isLong)
        QVERIFY(box.textWidth >= screen.width() / 2 - 100);
    else
        QVERIFY2(box.frame.width() < screen.width() / 2, qPrintable(QString::number(box.frame.width())));
    QVERIFY2(screen.contains(box.frame), "runs past the screen");
    QVERIFY(qAbs(box.frame.center().x() - screen.center().x()) <= 2);
    QVERIFY(qAbs(box.frame.center().y() - screen.center().y()) <= 2);
    QVERIFY(box.frame.width() > QFontMetrics(QApplication::font()).horizontalAdvance(box.title));
    // A message box has no use for minimise and maximise buttons, which on
    // some desktops squeeze its caption.
    QVERIFY(box.flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(box.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

TONVELK_TEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
