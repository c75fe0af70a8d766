#include "MessageBoxCatcher.h"
#include "TestMain.h"
#include "Unit1.h"
#include "Unit2.h"
#include "platform/Application.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Both windows as the program creates them: the main window first, then the
// About window, hidden.
class WithMainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void createdHiddenAtStartUp();
    void screenReadersFindEveryControl_data();
    void screenReadersFindEveryControl();
    void aboutButtonShowsItCentred();
    void aboutWhileVisibleBringsSameWindow();
    void okHidesAndAboutBringsItBackWhereLeft();
    void convertStillWorksWhileAboutIsOpen();
    void recolouredByAThemeChange();
    void closingMainWindowEndsProgram();

private:
    void PressAbout();
};

void WithMainWindowTest::initTestCase()
{
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
}

void WithMainWindowTest::cleanupTestCase()
{
    delete Form2;
    delete Form1;
    Form2 = nullptr;
    Form1 = nullptr;
}

void WithMainWindowTest::PressAbout()
{
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), Form2);
}

void WithMainWindowTest::createdHiddenAtStartUp()
{
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form2->Image1->isDecoded());
    QVERIFY(!Form2->parentWidget());
}

// What a screen reader is told of each window and control: its role and a
// name that says what it is (the AT-SPI bridge passes both on as they are).
void WithMainWindowTest::screenReadersFindEveryControl_data()
{
    QTest::addColumn<QWidget*>("widget");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");
    const auto row = [](QWidget* w, QAccessible::Role role, const char* name, bool described) {
        QTest::newRow(qPrintable(w->objectName())) << w << int(role) << QString::fromUtf8(name) << described;
    };
    row(Form1, QAccessible::Window, "GUI Tonvelk for Sony Clie", false);
    row(Form1->Label1, QAccessible::StaticText, "File Name:", false);
    row(Form1->Edit1, QAccessible::EditableText, "File Name:", true);
    row(Form1->Button1, QAccessible::Button, "Browse", true);
    row(Form1->Button2, QAccessible::Button, "Convert", true);
    row(Form1->Button3, QAccessible::Button, "About", true);
    row(Form1->Label2, QAccessible::StaticText, "GUITonvelk v1.0", false);
    row(Form1->Label3, QAccessible::StaticText, "\u00a9 2026 Fjordlight Software  fjordlight.example.org", false);
    row(Form2, QAccessible::Dialog, "About...", false);
    row(Form2->Label1, QAccessible::StaticText, "GUI Tonvelk 1.0", false);
    row(Form2->Label4, QAccessible::StaticText, "WWW.FJORDLIGHT.EXAMPLE.ORG", true);
    row(Form2->Image1, QAccessible::Graphic, "Fjordlight Software logo", true);
    row(Form2->Bevel1, QAccessible::Grouping, "Frame around the logo", false);
    row(Form2->Button1, QAccessible::Button, "OK", true);
}

void WithMainWindowTest::screenReadersFindEveryControl()
{
    QFETCH(QWidget*, widget);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, described);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(!face->text(QAccessible::Description).isEmpty(), described);
}

void WithMainWindowTest::aboutButtonShowsItCentred()
{
    PressAbout();
    if (QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1024, 768))
        QCOMPARE(Form2->pos(), QPoint(342, 202));
    QVERIFY(Form2->Button1->hasFocus());
    // Not modal: the main window stays usable.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(Form1->isEnabled());
}

void WithMainWindowTest::aboutWhileVisibleBringsSameWindow()
{
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    const QPoint where = Form2->pos();
    PressAbout();
    QCOMPARE(Form2->pos(), where);
    qsizetype abouts = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        abouts += qobject_cast<const TForm2*>(window) && window->isVisible() ? 1 : 0;
    QCOMPARE(abouts, 1);
}

void WithMainWindowTest::okHidesAndAboutBringsItBackWhereLeft()
{
    Form2->move(60, 70);
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QVERIFY(!Form2->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), Form1);

    PressAbout();
    QCOMPARE(Form2->pos(), QPoint(60, 70));
}

void WithMainWindowTest::convertStillWorksWhileAboutIsOpen()
{
    QVERIFY(Form2->isVisible());
    QTemporaryDir dir;
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), Form1);

    // No converter stands beside this test program, so the launch fails and
    // says so; either way Convert has run and reported.
    MessageBoxCatcher boxes;
    Form1->Edit1->setText(dir.filePath(QStringLiteral("tone.wav")));
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QTRY_COMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().text.startsWith(QStringLiteral("Conversion")), qPrintable(boxes.shown.first().text));
    QVERIFY(Form2->isVisible());
}

// A desktop switched from a light to a dark theme while both windows are
// open: Qt hands the application the theme's palette and each window a
// theme change. Both windows are then coloured as a fresh start in the dark
// theme colours them: one background colour throughout, the web address red.
void WithMainWindowTest::recolouredByAThemeChange()
{
    PressAbout();
    const QColor button(0x35, 0x35, 0x35), text(Qt::white);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(
        QPalette(text, button, button.lighter(), button.darker(), button.darker(120), text, text, button, button));
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window, &themeChange);
    }

    const TForm2 fresh;
    for (QWidget* form : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
        const QImage shot = form->grab().toImage();
        // The corners: the canvas's top-left and, beyond the controls, the
        // window's own bottom-right.
        for (const QPoint at : {QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2)}) {
            QCOMPARE(QColor(shot.pixel(at)), button);
        }
    }
    QCOMPARE(Form2->Label4->palette().color(QPalette::WindowText), fresh.Label4->palette().color(QPalette::WindowText));
    const QImage address = Form2->Label4->grab().toImage();
    bool red = false;
    for (int y = 0; y < address.height() && !red; ++y) {
        for (int x = 0; x < address.width() && !red; ++x) {
            const QColor c = address.pixelColor(x, y);
            red = c.red() > 2 * c.green() && c.red() > 2 * c.blue();
        }
    }
    QVERIFY2(red, "the web address is not red");
}

void WithMainWindowTest::closingMainWindowEndsProgram()
{
    QVERIFY(Form2->isVisible());
    // The message loop runs here as in the program; closing the main window
    // must end it although the About window is still shown.
    bool ended = false;
    QTimer::singleShot(0, Form1, [] { Form1->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&ended] { ended = true; });
    watchdog.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(ended);
    QVERIFY(!Form1->isVisible());
}

TONVELK_TEST_MAIN(WithMainWindowTest)

#include "WithMainWindowTest.moc"
