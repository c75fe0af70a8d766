// The runs' window beside the main window, as a user meets it: a row per
// run, never taking the keyboard, never over the main or the About window,
// every run cancellable on its own, answering under a flood, truthful
// figures, and Stop and Quit ending every run at once. With the stand-in
// converter.
#include "ConverterOnPath.h"
#include "MessageBoxCatcher.h"
#include "StandInConverter.h"
#include "TestMain.h"

#include "runs/RunBar.h"
#include "runs/RunRow.h"
#include "runs/RunsWindow.h"
#include "Unit1.h"
#include "Unit2.h"
#include "app/Runs.h"
#include "converter/ConverterRun.h"
#include "converter/ProgressFigures.h"
#include "platform/Contrast.h"
#include "platform/WindowFrame.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

TRunsWindow* RunsWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* runs = qobject_cast<TRunsWindow*>(window); runs && runs->isVisible())
            return runs;
    }
    return nullptr;
}

int Rows()
{
    const TRunsWindow* runs = RunsWindow();
    return runs ? int(runs->Rows().size()) : 0;
}

// Whether a Cancel button can be seen and clicked once scrolled to.
bool Reachable(TRunsWindow* runs, QPushButton* cancel)
{
    runs->findChild<QScrollArea*>()->ensureWidgetVisible(cancel, 0, 0);
    const QRect inWindow(cancel->mapTo(runs, QPoint(0, 0)), cancel->size());
    return cancel->isVisible() && runs->rect().contains(inWindow);
}

}  // namespace

class RunsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tenRunsTenRowsEachCancelledAlone();
    void keysStayWithTheMainWindow();
    void besideTheMainWindowNeverOverIt_data();
    void besideTheMainWindowNeverOverIt();
    void rowsFitANarrowScreen();
    void windowManagersButtonsCannotLoseIt();
    void stoppingShownAtOnceAndTheFocusMovesOn();
    void reachedWithF6EscCancelsTheFocusedRun();
    void usableWhileABoxIsUp();
    void answersUnderAFlood();
    void rowShowsTruthfulFigures();
    void barDrawsTheShareTheWordsSay_data();
    void barDrawsTheShareTheWordsSay();
    void busyBarForScreenReaders();
    void barSeenInADarkPalette();
    void closeQuestionFollowsTheRuns();
    void stopAndQuitEndsEveryRunAtOnce();

private:
    void Convert(const QString& path);
    void ConvertThreeHeld();

    // Entered in init and left in cleanup. Its work folder is where a bare file name such as
    // busy.wav ends up, and where the gate path points.
    ConverterOnPath folders;
};

void RunsWindowTest::init()
{
    QVERIFY(folders.Enter());
    StandInConverter converter(folders.converterFolder.path());
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form1->show();
    // Until a window of the program is active, QApplication::focusWidget() is null, and several
    // tests send their keys to it.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void RunsWindowTest::cleanup()
{
    for (const char* name : {"STANDIN_GATE", "STANDIN_SECONDS", "STANDIN_FLOOD", "STANDIN_TELL", "STANDIN_IGNORE_TERM",
                             "STANDIN_PAUSE_MS"})
        qunsetenv(name);
    {
        // Runs a failing test left going end here, without a box to answer.
        for (TRunsWindow* runs = RunsWindow(); runs; runs = nullptr) {
            for (TRunRow* row : runs->Rows())
                row->Run()->Cancel();
        }
        MessageBoxCatcher catcher;
        QTRY_VERIFY_WITH_TIMEOUT(ConversionsUnderWay() == 0, 20000);
    }
    delete Form2;
    delete Form1;
    Form2 = nullptr;
    Form1 = nullptr;
    folders.Leave();
}

void RunsWindowTest::Convert(const QString& path)
{
    Form1->Edit1->setText(path);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
}

// Starts three runs, one.wav, two.wav and three.wav, each held at its gate
// until it is cancelled.
void RunsWindowTest::ConvertThreeHeld()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        Convert(QString::fromLatin1(name));
}

void RunsWindowTest::tenRunsTenRowsEachCancelledAlone()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Form1->Edit1->setText("tone.wav");
    Form1->Button2->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ConversionsUnderWay(), 10);
    QTRY_COMPARE(Rows(), 10);
    QCOMPARE(QApplication::focusWidget(), Form1->Button2);

    // Each Cancel can be reached and stops its own run only.
    TRunsWindow* runs = RunsWindow();
    QCOMPARE(runs->windowTitle(), QStringLiteral("Conversions"));
    for (int left = 10; left > 0; --left) {
        TRunRow* row = runs->Rows().at(left / 2);
        const ConverterRun* run = row->Run();
        QVERIFY2(Reachable(runs, row->CancelButton()), "a Cancel out of reach");
        QTest::mouseClick(row->CancelButton(), Qt::LeftButton);
        QTRY_COMPARE(ConversionsUnderWay(), left - 1);
        for (TRunRow* other : runs->Rows())
            QVERIFY(other->Run() != run || !other->isVisible());
    }
    QTRY_VERIFY(!RunsWindow());
    QCOMPARE(QApplication::focusWidget(), Form1->Button2);
}

void RunsWindowTest::keysStayWithTheMainWindow()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Form1->Edit1->setText("first.wav");
    Form1->Edit1->setFocus();
    // The key is sent straight to the button, so the focus stays in the edit box.
    QTest::keyClick(Form1->Button2, Qt::Key_Space);
    QTRY_COMPARE(Rows(), 1);
    // Whatever the window system did with the runs' window, the keys typed
    // next land in the box, and none reaches a run.
    Form1->Edit1->clear();
    QTest::keyClicks(QApplication::focusWidget(), "second wav");
    // Aimed at Cancel directly, as if the window system had given the runs' window the keyboard.
    QTest::keyClick(RunsWindow()->Rows().at(0)->CancelButton(), Qt::Key_Space);
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
    // The trailing space is the key sent to Cancel: it was passed on to the edit box instead of
    // pressing the button, so the run count stays at 1.
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("second wav "));
    QCOMPARE(ConversionsUnderWay(), 1);
    // It takes the main window's font and palette.
    QCOMPARE(RunsWindow()->font(), Form1->font());
    QCOMPARE(RunsWindow()->palette().color(QPalette::Window), Form1->palette().color(QPalette::Window));
}

void RunsWindowTest::besideTheMainWindowNeverOverIt_data()
{
    QTest::addColumn<QPoint>("mainAt");  // the main window's outer top-left corner
    QTest::addColumn<bool>("about");  // the About window open
    QTest::addColumn<int>("runs");
    QTest::addColumn<QPoint>("movedTo");  // where the main window goes next, if anywhere
    QTest::addColumn<bool>("aboutAfter");  // the About window opened next
    const QPoint stays;
    QTest::newRow("designed place") << QPoint(315, 233) << false << 1 << stays << false;
    QTest::newRow("designed place, ten runs, About open") << QPoint(315, 233) << true << 10 << stays << false;
    QTest::newRow("at the bottom") << QPoint(315, 630) << false << 3 << stays << false;
    QTest::newRow("bottom right, ten runs") << QPoint(630, 630) << false << 10 << stays << false;
    QTest::newRow("the middle, ten runs") << QPoint(315, 300) << false << 10 << stays << false;
    QTest::newRow("the main window moved down after") << QPoint(315, 233) << false << 3 << QPoint(315, 420) << false;
    QTest::newRow("About opened after") << QPoint(315, 233) << false << 3 << stays << true;
    QTest::newRow("About opened after, ten runs") << QPoint(315, 233) << false << 10 << stays << true;
}

void RunsWindowTest::besideTheMainWindowNeverOverIt()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, about);
    QFETCH(int, runs);
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Form1->move(mainAt);
    if (about) {
        Form2->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        Form1->activateWindow();
    }
    for (int i = 0; i < runs; ++i)
        Convert(QStringLiteral("tone %1.wav").arg(i));
    QTRY_COMPARE(Rows(), runs);
    QFETCH(QPoint, movedTo);
    QFETCH(bool, aboutAfter);
    if (!movedTo.isNull())
        Form1->move(movedTo);
    if (aboutAfter) {
        about = true;
        Form2->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
    }
    TRunsWindow* window = RunsWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place = TWindowFrame::OuterRectOf(window);
    const QRect main = TWindowFrame::OuterRectOf(Form1);
    QVERIFY2(!place.intersects(main), "over the main window");
    QVERIFY2(screen.contains(place), "past the screen");
    if (about)
        QVERIFY2(!place.intersects(TWindowFrame::OuterRectOf(Form2)), "over the About window");
    for (TRunRow* row : window->Rows())
        QVERIFY2(Reachable(window, row->CancelButton()), "a Cancel out of reach");
}

void RunsWindowTest::rowsFitANarrowScreen()
{
    // A font so large that the rows side by side are wider than the screen.
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    QFont large = Form1->font();
    large.setPixelSize(36);
    Form1->setFont(large);
    for (int i = 0; i < 10; ++i)
        Convert(QStringLiteral("tone %1.wav").arg(i));
    QTRY_COMPARE(Rows(), 10);
    TRunsWindow* window = RunsWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(window->Rows().at(0)->WideWidth() > screen.width());
    QVERIFY2(screen.contains(TWindowFrame::OuterRectOf(window)), "past the screen");
    QScrollArea* scroller = window->findChild<QScrollArea*>();
    QVERIFY(!scroller->horizontalScrollBar()->isVisible());
    for (TRunRow* row : window->Rows()) {
        QVERIFY2(Reachable(window, row->CancelButton()), "a Cancel out of reach");
        // Each part whole in the window's width, none over another.
        const QList<QWidget*> parts = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* part : parts) {
            const QRect inView(part->mapTo(scroller->viewport(), QPoint(0, 0)), part->size());
            QVERIFY2(inView.left() >= 0 && inView.right() < scroller->viewport()->width(), "a part of a row cut off");
            for (const QWidget* other : parts)
                QVERIFY2(other == part || !other->geometry().intersects(part->geometry()),
                         "parts of a row over each other");
        }
    }
}

void RunsWindowTest::windowManagersButtonsCannotLoseIt()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Convert("one.wav");
    QTRY_COMPARE(Rows(), 1);
    TRunsWindow* window = RunsWindow();
    const QRect placed = TWindowFrame::OuterRectOf(window);
    // Minimised, it comes back with the next run.
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    Convert("two.wav");
    QTRY_COMPARE(Rows(), 2);
    QTRY_VERIFY(!window->isMinimized());
    // Maximised, it goes back beside the main window.
    window->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!(window->windowState() & Qt::WindowMaximized));
    QTRY_VERIFY(!TWindowFrame::OuterRectOf(window).intersects(TWindowFrame::OuterRectOf(Form1)));
    QCOMPARE(TWindowFrame::OuterRectOf(window).topLeft(), placed.topLeft());
}

void RunsWindowTest::stoppingShownAtOnceAndTheFocusMovesOn()
{
    // Converters that ignore SIGTERM take the whole grace to end.
    qputenv("STANDIN_IGNORE_TERM", "1");
    ConvertThreeHeld();
    QTRY_COMPARE(Rows(), 3);
    TRunsWindow* runs = RunsWindow();
    QTest::keyClick(Form1->Button2, Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), runs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TRunRow* second = runs->Rows().at(1);
    QCOMPARE(QApplication::focusWidget(), second->CancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // At once: stopping, nothing more to cancel, no time counting; the
    // keyboard on the next row.
    const ConverterRun* run = second->Run();
    QVERIFY(run);
    QVERIFY(run->Stopping());
    QVERIFY(!second->CancelButton()->isEnabled());
    QCOMPARE(second->findChild<QLabel*>(QStringLiteral("timeLeft"))->text(), QStringLiteral("Stopping…"));
    QCOMPARE(QApplication::focusWidget(), runs->Rows().at(2)->CancelButton());
    QCOMPARE(ConversionsUnderWay(), 3);
}

void RunsWindowTest::reachedWithF6EscCancelsTheFocusedRun()
{
    ConvertThreeHeld();
    QTRY_COMPARE(Rows(), 3);
    TRunsWindow* runs = RunsWindow();
    QTest::keyClick(Form1->Button2, Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), runs);
    QCOMPARE(QApplication::focusWidget(), runs->Rows().at(0)->CancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TRunRow* second = runs->Rows().at(1);
    QCOMPARE(QApplication::focusWidget(), second->CancelButton());
    const ConverterRun* secondRun = second->Run();
    QVERIFY(secondRun);
    const QString secondPath = secondRun->InputPath();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(ConversionsUnderWay(), 2);
    QTRY_COMPARE(Rows(), 2);
    for (TRunRow* row : runs->Rows()) {
        const ConverterRun* run = row->Run();
        QVERIFY(run && run->InputPath() != secondPath);
    }
    // F6 leads back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), Form1);
}

void RunsWindowTest::usableWhileABoxIsUp()
{
    // A long run, then a short one whose box comes up while the long one
    // goes on: its Cancel works with the box up.
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Convert("long.wav");
    QTRY_COMPARE(Rows(), 1);
    qunsetenv("STANDIN_GATE");
    bool cancelledUnderTheBox = false;
    QString boxText;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxText = box->text();
        TRunsWindow* runs = RunsWindow();
        if (runs && !runs->Rows().isEmpty()) {
            QVERIFY(!QApplication::activeModalWidget()->isAncestorOf(runs));
            QTest::mouseClick(runs->Rows().at(0)->CancelButton(), Qt::LeftButton);
            return;
        }
        if (ConversionsUnderWay() == 0) {
            cancelledUnderTheBox = true;
            box->done(QMessageBox::Ok);
        }
    });
    poll.start(20);
    Convert("short.wav");
    QTRY_VERIFY_WITH_TIMEOUT(cancelledUnderTheBox, 20000);
    const QString input = QDir(folders.work.path()).filePath("short.wav");
    QCOMPARE(boxText, "Conversion completed.\n\nInput: " + input + "\nOutput: " + input + ".bin");
}

void RunsWindowTest::answersUnderAFlood()
{
    // A flood that outlasts the test (it ends with the run's Cancel): a
    // window that read all there is before answering would never answer.
    qputenv("STANDIN_FLOOD", "600");
    Convert("flood.wav");
    QTRY_COMPARE(Rows(), 1);
    ConverterRun* run = RunsWindow()->Rows().at(0)->Run();
    QElapsedTimer clock;
    clock.start();
    QSignalSpy told(run, &ConverterRun::Progressed);
    // Posted events, a click's wait in the queue, answered while the
    // converter floods the side channel; how long they waited is a figure,
    // not a check (it depends on the machine).
    qint64 longest = 0;
    int answered = 0;
    while (clock.elapsed() < 2000) {
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        QTimer::singleShot(0, Form1, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        longest = std::max(longest, waited.elapsed());
        ++answered;
    }
    const qsizetype updates = told.size();
    const qint64 spent = clock.elapsed();
    qInfo("under a flood: %d events answered in %lld ms, the longest after %lld ms; %lld updates of "
          "the figures",
          answered, spent, longest, qlonglong(updates));
    // At most one update each tenth of a second (a coarse timer may fire 5%
    // early) in the time the test took, however long that was.
    QVERIFY2(updates <= spent / 95 + 2, "the figures updated more than ten times a second");
    QVERIFY(run->Figures().Known());
    run->Cancel();
}

void RunsWindowTest::rowShowsTruthfulFigures()
{
    qputenv("STANDIN_TELL", "progress 0.6|progress 0.2|progress 0.05");
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    qputenv("STANDIN_PAUSE_MS", "50");
    Convert("backwards.wav");
    QTRY_COMPARE(Rows(), 1);
    TRunRow* row = RunsWindow()->Rows().at(0);
    auto* bar = row->findChild<TRunBar*>();
    auto* timeLeft = row->findChild<QLabel*>(QStringLiteral("timeLeft"));
    QVERIFY(bar && timeLeft);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->Busy(), 20000);
    // Held at the highest, whatever came after; and once the converter has
    // said nothing new for a while, the time left is unknown.
    QTRY_VERIFY_WITH_TIMEOUT(timeLeft->text().startsWith("60 %"), 20000);
    QCOMPARE(bar->value(), 60);
    QTRY_COMPARE_WITH_TIMEOUT(timeLeft->text(), QStringLiteral("60 %, time left unknown"),
                              ProgressFigures::StallMs + 20000);
    QCOMPARE(bar->value(), 60);
}

void RunsWindowTest::barDrawsTheShareTheWordsSay_data()
{
    QTest::addColumn<QByteArray>("told");
    QTest::addColumn<int>("percent");
    QTest::newRow("0 %") << QByteArray("progress 0") << 0;
    QTest::newRow("1 %") << QByteArray("progress 0.01") << 1;
    QTest::newRow("2 %") << QByteArray("progress 0.02") << 2;
    QTest::newRow("5 %") << QByteArray("progress 0.05") << 5;
    QTest::newRow("11 %") << QByteArray("progress 0.11") << 11;
    QTest::newRow("22 %") << QByteArray("progress 0.22") << 22;
    QTest::newRow("56 %, after 1, 2, 5, 11 and 22")
        << QByteArray("progress 0.01|progress 0.02|progress 0.05|progress 0.11|progress 0.22|"
                      "progress 0.56")
        << 56;
}

void RunsWindowTest::barDrawsTheShareTheWordsSay()
{
    QFETCH(QByteArray, told);
    QFETCH(int, percent);
    qputenv("STANDIN_TELL", told);
    qputenv("STANDIN_PAUSE_MS", "20");
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Convert("share.wav");
    QTRY_COMPARE(Rows(), 1);
    TRunRow* row = RunsWindow()->Rows().at(0);
    auto* bar = row->findChild<TRunBar*>();
    const auto* timeLeft = row->findChild<QLabel*>(QStringLiteral("timeLeft"));
    const QString words = QStringLiteral("%1 %,").arg(percent);
    QTRY_VERIFY_WITH_TIMEOUT(timeLeft->text().startsWith(words), 20000);
    // What is drawn: the bar's colour across its middle, exactly the share
    // of the groove's inside the words say.
    const QImage drawn = bar->grab().toImage();
    const QColor colour = bar->palette().color(QPalette::Highlight);
    const qreal ratio = drawn.devicePixelRatio();
    int filled = 0;
    for (int x = 0; x < drawn.width(); ++x)
        filled += drawn.pixelColor(x, drawn.height() / 2) == colour;
    const int inside = bar->width() - 4;
    QCOMPARE(filled, qRound(inside * percent / 100 * ratio));
    // And what a screen reader reads.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    QAccessibleValueInterface* value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), percent);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("%1 %").arg(percent));
    QVERIFY(!face->state().busy);
    QVERIFY(!face->state().checkStateMixed);
}

void RunsWindowTest::busyBarForScreenReaders()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Convert("busy.wav");
    QTRY_COMPARE(Rows(), 1);
    TRunRow* row = RunsWindow()->Rows().at(0);
    auto* bar = row->findChild<TRunBar*>();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ProgressBar);
    QVERIFY(face->state().busy);
    QVERIFY(face->state().checkStateMixed);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Conversion progress"));
    // In the order the row shows: name (the path, once), bar, time left,
    // Cancel.
    QAccessibleInterface* rowFace = QAccessible::queryAccessibleInterface(row);
    QStringList order;
    for (int i = 0; i < rowFace->childCount(); ++i)
        order.append(QString::number(int(rowFace->child(i)->role())));
    QCOMPARE(
        order,
        QStringList({QString::number(int(QAccessible::StaticText)), QString::number(int(QAccessible::ProgressBar)),
                     QString::number(int(QAccessible::StaticText)), QString::number(int(QAccessible::PushButton))}));
    QCOMPARE(rowFace->child(0)->text(QAccessible::Name), QDir(folders.work.path()).filePath("busy.wav"));
}

void RunsWindowTest::barSeenInADarkPalette()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    Convert("dark.wav");
    QTRY_COMPARE(Rows(), 1);
    // A dark theme whose selection colour hardly stands out from the groove
    // (1.9 : 1), applied while the run goes on.
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    QVERIFY(Contrast::Ratio(dark.color(QPalette::Highlight), dark.color(QPalette::Base)) < 3);
    QApplication::setPalette(dark);
    const TRunRow* row = RunsWindow()->Rows().at(0);
    const auto* bar = row->findChild<TRunBar*>();
    const auto* timeLeft = row->findChild<QLabel*>(QStringLiteral("timeLeft"));
    QTRY_COMPARE(bar->palette().color(QPalette::Base), dark.color(QPalette::Base));
    QCOMPARE(timeLeft->palette().color(QPalette::Window), dark.color(QPalette::Window));
    QTRY_VERIFY(Contrast::Ratio(bar->palette().color(QPalette::Highlight), bar->palette().color(QPalette::Base)) >= 3);
    QVERIFY(Contrast::Ratio(timeLeft->palette().color(QPalette::WindowText),
                            timeLeft->palette().color(QPalette::Window)) >= 4.5);
}

void RunsWindowTest::closeQuestionFollowsTheRuns()
{
    qputenv("STANDIN_GATE", QDir(folders.work.path()).filePath("never").toLocal8Bit());
    for (const char* name : {"one.wav", "two.wav"})
        Convert(QString::fromLatin1(name));
    QTRY_COMPARE(Rows(), 2);
    // While the question is up, the runs end one by one: it says so, then
    // goes by itself.
    QStringList asked;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || asked.contains(box->text()))
            return;
        asked.append(box->text());
        if (TRunsWindow* runs = RunsWindow(); runs && !runs->Rows().isEmpty())
            runs->Rows().at(0)->Run()->Cancel();
    });
    poll.start(20);
    Form1->close();
    poll.stop();
    QCOMPARE(asked, QStringList({"2 conversions are still running.\n\nStop them and quit? Their "
                                 "output files will not be written.",
                                 "A conversion is still running.\n\nStop it and quit? Its output "
                                 "file will not be written."}));
    QCOMPARE(ConversionsUnderWay(), 0);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(Form1->isVisible());
}

void RunsWindowTest::stopAndQuitEndsEveryRunAtOnce()
{
    qputenv("STANDIN_IGNORE_TERM", "1");
    ConvertThreeHeld();
    QTRY_COMPARE(Rows(), 3);
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(20000);
    MessageBoxCatcher catcher(QStringLiteral("Stop and Quit"));
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, Form1, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    const qint64 took = clock.elapsed();
    qInfo("Stop and Quit with three converters that ignore SIGTERM: %lld ms", took);
    // The three graces run at once, not one after another (three times as
    // long), however loaded the machine.
    QVERIFY2(took < 3 * ConverterRun::EndingGraceMs, "the converters were given their grace one by one");
    QCOMPARE(ConversionsUnderWay(), 0);
    QCOMPARE(catcher.shown.size(), 1);
}

TONVELK_TEST_MAIN(RunsWindowTest)
#include "RunsWindowTest.moc"
