#include "TestMain.h"
#include "Unit2.h"
#include "platform/Application.h"
#include "platform/Contrast.h"
#include "platform/Geometry.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

// Stands in for the main window: the first form created, so the application
// takes it as its main form.
class MainStandIn : public TForm {
public:
    MainStandIn()
    {
        setWindowTitle(QStringLiteral("main"));
        setGeometry(315, 233, 389, 131);
    }
};

class AboutWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void createdHiddenWithHeaderOnly();
    void description();
    void firstShowCentresOnPrimaryScreen();
    void hideCommands_data();
    void hideCommands();
    void reappearsWhereItWasLeft();
    void showWhileVisibleBringsSameWindow();
    void minimisedStaysMinimised();
    void activationPassesBackToMainWindow();
    void belongsToMainWindow();
    void pictureDecodedAtFirstPaintAndKept();
    void pictureFollowsTheFontScale();
    void frameAndPicturePixels();
    void webAddressReadable_data();
    void webAddressReadable();
    void followsMainWindowToItsMonitor();
    void focusMarkWhenOpenedFromTheKeyboard_data();
    void focusMarkWhenOpenedFromTheKeyboard();

private:
    void ShowAndWait();
    MainStandIn* main = nullptr;
};

void AboutWindowTest::initTestCase()
{
    main = new MainStandIn;
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

void AboutWindowTest::cleanupTestCase()
{
    delete main;
}

void AboutWindowTest::init()
{
    // A fresh window for every test, as created at start-up.
    Form2 = new TForm2;
    main->move(315, 233);
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
}

void AboutWindowTest::cleanup()
{
    delete Form2;
    Form2 = nullptr;
}

void AboutWindowTest::ShowAndWait()
{
    Form2->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QTRY_COMPARE(QApplication::activeWindow(), Form2);
}

void AboutWindowTest::createdHiddenWithHeaderOnly()
{
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->Image1->pictureSize(), QSize(307, 149));
    QVERIFY(!Form2->Image1->isDecoded());
}

void AboutWindowTest::description()
{
    QCOMPARE(Form2->windowTitle(), QStringLiteral("About..."));
    QCOMPARE(Form2->Label1->text(), QStringLiteral("GUI Tonvelk 1.0"));
    QCOMPARE(Form2->Label5->text(), QStringLiteral("tonvelk: 16bit mono wav to aica adpcm (c) 2026 T. Nyland"));
    QCOMPARE(Form2->Label4->text(), QStringLiteral("WWW.FJORDLIGHT.EXAMPLE.ORG"));
    QVERIFY(Form2->Label4->font().bold());
    QCOMPARE(Form2->Label4->font().pointSize(), 10);
    // Red, as dark as the window colour needs (see webAddressReadable).
    const QColor address = Form2->Label4->palette().color(QPalette::WindowText);
    QVERIFY(address.red() > 0 && address.green() == 0 && address.blue() == 0);
    QCOMPARE(Form2->Button1->text(), QStringLiteral("OK"));

    // OK is the only control that takes the focus.
    const QList<QWidget*> controls = Form2->findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        if (control != Form2->Button1)
            QVERIFY2(!(control->focusPolicy() & Qt::TabFocus), qPrintable(control->objectName()));
    }
    QVERIFY(Form2->Button1->focusPolicy() & Qt::TabFocus);
}

void AboutWindowTest::firstShowCentresOnPrimaryScreen()
{
    ShowAndWait();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint expected(std::max(0, (screen.width() - 340) / 2), std::max(0, (screen.height() - 364) / 2));
    QCOMPARE(Form2->frameGeometry(), QRect(screen.topLeft() + expected, QSize(340, 364)));
    if (screen.size() == QSize(1024, 768))
        QCOMPARE(Form2->pos(), QPoint(342, 202));
    QVERIFY(Form2->Button1->hasFocus());
    QVERIFY(main->isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
}

void AboutWindowTest::hideCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("hides");

    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Esc does nothing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Ctrl+Enter does nothing")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Enter does nothing")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
}

void AboutWindowTest::hideCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, hides);

    ShowAndWait();
    QCOMPARE(QApplication::focusWidget(), Form2->Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QCOMPARE(Form2->isVisible(), !hides);
}

void AboutWindowTest::reappearsWhereItWasLeft()
{
    // OK, and the title-bar close button or Alt+F4, which arrive as a close
    // request, hide the window and keep where it was.
    const QList<std::function<void()>> hiders{
        [] { QTest::mouseClick(Form2->Button1, Qt::LeftButton); },
        [] { Form2->close(); },
        [] { Form2->windowHandle()->close(); },
    };
    QPoint place(40, 50);
    for (const auto& hide : hiders) {
        ShowAndWait();
        Form2->move(place);
        hide();
        QVERIFY(!Form2->isVisible());

        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        ShowAndWait();
        QCOMPARE(Form2->pos(), place);
        Form2->Button1Click();
        place += QPoint(25, 15);
    }
}

void AboutWindowTest::showWhileVisibleBringsSameWindow()
{
    ShowAndWait();
    Form2->move(100, 120);
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);

    Form2->Show();
    QTRY_COMPARE(QApplication::activeWindow(), Form2);
    QCOMPARE(Form2->pos(), QPoint(100, 120));
    qsizetype abouts = 0;
    for (const QWidget* window : QApplication::topLevelWidgets())
        abouts += qobject_cast<const TForm2*>(window) ? 1 : 0;
    QCOMPARE(abouts, 1);
    QVERIFY(Form2->Button1->hasFocus());
}

void AboutWindowTest::minimisedStaysMinimised()
{
    ShowAndWait();
    Form2->showMinimized();
    QTRY_VERIFY(Form2->isMinimized());
    Form2->Show();
    QVERIFY(Form2->isVisible());
    QVERIFY(Form2->isMinimized());
}

void AboutWindowTest::activationPassesBackToMainWindow()
{
    ShowAndWait();
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), main);
}

void AboutWindowTest::belongsToMainWindow()
{
    // No parent widget: the application owns the window. It is transient for
    // the main window, which keeps it off the task bar.
    QVERIFY(!Form2->parentWidget());
    ShowAndWait();
    QCOMPARE(Form2->windowHandle()->transientParent(), main->windowHandle());
}

void AboutWindowTest::pictureDecodedAtFirstPaintAndKept()
{
    QVERIFY(!Form2->Image1->isDecoded());
    ShowAndWait();
    QTRY_VERIFY(Form2->Image1->isDecoded());
    Form2->Button1Click();
    ShowAndWait();
    QVERIFY(Form2->Image1->isDecoded());
}

// The picture grows with the text and the controls, whichever way the text
// grew: at 192-dpi fonts with Qt's scaling off (run so by ctest) it is drawn
// at about twice its natural size, by the text height over 13 as the
// controls, filling the frame as at 96 dpi.
void AboutWindowTest::pictureFollowsTheFontScale()
{
    const qreal scale = qreal(QFontMetrics(Form2->font()).height()) / Geometry::DesignTextHeight;
    QCOMPARE(Form2->Image1->drawnSize(), (QSizeF(307, 149) * scale).toSize());
    QCOMPARE(Form2->Image1->size(),
             Geometry::ScaleDesignRect(QRect(8, 8, 313, 161), QFontMetrics(Form2->font()).height()).size());
    if (qEnvironmentVariable("QT_FONT_DPI") == QLatin1String("192"))
        QVERIFY2(Form2->Image1->drawnSize().width() > 1.8 * 307, "not grown with the text");
    // Drawn there: the picture's last pixels at the drawn size's corner.
    ShowAndWait();
    const QImage shot = Form2->Image1->grab().toImage();
    const QSize drawn = Form2->Image1->drawnSize();
    const QRgb background = Form2->palette().color(QPalette::Window).rgb();
    QVERIFY(shot.pixel(drawn.width() - 2, drawn.height() - 2) != background);
}

void AboutWindowTest::frameAndPicturePixels()
{
    ShowAndWait();
    const QImage shot = Form2->grab().toImage();
    const QImage picture = QImageReader(QStringLiteral(":/about/about.jpg")).read();
    QVERIFY(!picture.isNull());

    // The description is laid out for a text height of 13; where the running
    // system's differs, every control was scaled by it, the picture was not.
    const int textHeight = QFontMetrics(Form2->font()).height();
    const QRect image = Geometry::ScaleDesignRect(QRect(8, 8, 313, 161), textHeight);
    const QRect bevel = Geometry::ScaleDesignRect(QRect(8, 8, 313, 153), textHeight);
    QCOMPARE(QRect(Form2->Image1->mapTo(Form2, QPoint()), Form2->Image1->size()), image);
    QCOMPARE(QRect(Form2->Bevel1->mapTo(Form2, QPoint()), Form2->Bevel1->size()), bevel);
    if (textHeight == 13) {
        QCOMPARE(bevel.right(), 320);
        QCOMPARE(bevel.bottom(), 160);
    }

    const QRgb shadow = Form2->palette().color(QPalette::Dark).rgb();
    const QRgb highlight = Form2->palette().color(QPalette::Light).rgb();
    const QRgb background = Form2->palette().color(QPalette::Window).rgb();
    const auto at = [&](int x, int y) { return shot.pixel(x, y); };

    // Frame: shadow on top and left, highlight on right and bottom, the
    // highlight lines owning the top-right and bottom-left corners.
    for (int x = bevel.left(); x < bevel.right(); ++x)
        QCOMPARE(at(x, bevel.top()), shadow);
    for (int y = bevel.top(); y < bevel.bottom(); ++y)
        QCOMPARE(at(bevel.left(), y), shadow);
    for (int y = bevel.top(); y <= bevel.bottom(); ++y)
        QCOMPARE(at(bevel.right(), y), highlight);
    for (int x = bevel.left(); x <= bevel.right(); ++x)
        QCOMPARE(at(x, bevel.bottom()), highlight);

    // Inside the frame the picture shows at its natural size from the image
    // control's corner; the frame fills nothing.
    const QPoint origin = image.topLeft();
    for (const QPoint p : {QPoint(1, 1), QPoint(145, 84), QPoint(306, 148), QPoint(40, 120), QPoint(250, 30)}) {
        QCOMPARE(at(origin.x() + p.x(), origin.y() + p.y()), picture.pixel(p));
    }

    // Where the picture does not reach, the window's background shows:
    // between it and the frame's right and bottom lines, and below the frame
    // down to the image control's bottom.
    for (int x = origin.x() + 307; x < bevel.right(); ++x)
        QCOMPARE(at(x, origin.y() + 50), background);
    for (int y = origin.y() + 149; y < bevel.bottom(); ++y)
        QCOMPARE(at(origin.x() + 50, y), background);
    for (int y = bevel.bottom() + 1; y <= image.bottom(); ++y)
        QCOMPARE(at(origin.x() + 50, y), background);
}

// The web address is red, in the hue the description gives it, with at least
// 4.5 : 1 contrast against the window colour of whatever palette the desktop
// has, before the window is created or switched while it is open.
void AboutWindowTest::webAddressReadable_data()
{
    QTest::addColumn<QColor>("button");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("pureRed");
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << false;
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << false;
    QTest::newRow("dark") << QColor(0x35, 0x35, 0x35) << QColor(Qt::white) << false;
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << true;
}

void AboutWindowTest::webAddressReadable()
{
    QFETCH(QColor, button);
    QFETCH(QColor, text);
    QFETCH(bool, pureRed);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    const QPalette desktop(text, button, button.lighter(), button.darker(), button.darker(120), text, text, button,
                           button);

    const auto check = [&](const char* when) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QColor window = Form2->palette().color(group, QPalette::Window);
            const QColor address = Form2->Label4->palette().color(group, QPalette::WindowText);
            QVERIFY2(window == button, when);
            QVERIFY2(
                Contrast::Ratio(address, window) >= Contrast::ReadableRatio,
                qPrintable(QStringLiteral("%1: %2 on %3").arg(QLatin1String(when), address.name(), window.name())));
            // Red: all red where that reads, else red darkened or lightened.
            QVERIFY2(address.red() == 255 || (address.green() == 0 && address.blue() == 0), when);
            QVERIFY2(address.green() == address.blue() && address.red() > address.green(), when);
            if (pureRed)
                QVERIFY2(address == QColor(Qt::red), when);
        }
    };

    // Switched while the window is open.
    ShowAndWait();
    QApplication::setPalette(desktop);
    QTRY_COMPARE(Form2->palette().color(QPalette::Window), button);
    check("switched");

    // The palette in place before the window is made.
    delete Form2;
    Form2 = new TForm2;
    ShowAndWait();
    check("at creation");
}

void AboutWindowTest::followsMainWindowToItsMonitor()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("needs a second screen (run with the two-screen configuration)");
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QRect second = screens.at(1)->geometry();

    // First show with the main window on the second monitor: centred there.
    main->move(second.topLeft() + QPoint(315, 233));
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    ShowAndWait();
    QCOMPARE(Form2->pos(), second.topLeft() + QPoint((second.width() - 340) / 2, (second.height() - 364) / 2));

    // Left near the second monitor's bottom-right corner, shown again with the
    // main window back on the primary one: same offset, pulled back on.
    const QPoint offset(second.width() - 360, 10);
    Form2->move(second.topLeft() + offset);
    Form2->Button1Click();
    main->move(primary.topLeft() + QPoint(315, 233));
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    ShowAndWait();
    QCOMPARE(Form2->pos(), primary.topLeft() + QPoint(std::min(offset.x(), primary.width() - 340), offset.y()));
}

// OK, which has the focus, shows the focus mark when About was opened from
// the keyboard, and not when it was opened with the mouse.
void AboutWindowTest::focusMarkWhenOpenedFromTheKeyboard_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("keyboard") << true;
    QTest::newRow("mouse") << false;
}

void AboutWindowTest::focusMarkWhenOpenedFromTheKeyboard()
{
    QFETCH(bool, keyboard);
    for (int again = 0; again < 2; ++again) {  // the first show and a later one
        if (keyboard)
            QTest::keyClick(main, Qt::Key_Shift);
        else
            QTest::mouseClick(main, Qt::LeftButton);
        ShowAndWait();
        QVERIFY(Form2->Button1->hasFocus());
        QStyleOptionButton option;
        option.initFrom(Form2->Button1);
        QCOMPARE(bool(option.state & QStyle::State_KeyboardFocusChange), keyboard);
        Form2->Button1Click();
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
    }
}

TONVELK_TEST_MAIN(AboutWindowTest)

#include "AboutWindowTest.moc"
