// Running the converter: what it is given, where it is looked for, and what
// the user is told, with a stand-in converter script.
#include "StandInConverter.h"
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include "converter/ConverterRun.h"
#include "converter/Launch.h"
#include "converter/ProgressWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString Completed = QStringLiteral("Conversion completed.");
const QString Failed =
    QStringLiteral("Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.");

// Runs the converter found in programFolder (or on searchPath) on path and
// returns the message the run reported.
QString RunToEnd(const QString &path, const QString &programFolder,
                 const QString &searchPath = QString())
{
    ConverterRun *run = ConverterRun::Start(path, programFolder, searchPath);
    QSignalSpy finished(run, &ConverterRun::Finished);
    const bool ended = finished.wait(20000);
    run->deleteLater();
    if (!ended || finished.size() != 1)
        return QStringLiteral("<no report>");
    return finished.at(0).at(0).toString();
}

// The progress windows shown now.
QList<ProgressWindow *> ShownProgressWindows()
{
    QList<ProgressWindow *> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<ProgressWindow *>(window); progress && progress->isVisible())
            shown.append(progress);
    }
    return shown;
}

// A warning the converter gives for a cut-off file, and its report.
const QByteArray CutOffWarning = "warning: the file claims 16000 samples but holds only 8000; "
                                 "converting the 8000 samples present";
const QString CutOffDetails = QStringLiteral("3.25 s of sound, 13,000 bytes, signal-to-noise "
                                             "ratio 27.4 dB\n")
                              + QString::fromLatin1(CutOffWarning);

} // namespace

class ConverterLaunchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void outcome_data();
    void outcome();
    void missingConverter();
    void neverFromTheCurrentDirectory_data();
    void neverFromTheCurrentDirectory();
    void ownFolderBeforePath();
    void pathWhenNotInOwnFolder();
    void fileThatIsNoProgram();
    void windowStaysResponsiveAndBusyWhileRunning();
    void launchShowsTheOutcomeInAMessageBox();
    void successBoxReadsOutReportAndWarnings();
    void progressWindowsSideBySideOnTheScreen();
    void cancelLeavesNothingBehind_data();
    void cancelLeavesNothingBehind();
    void timeLeft_data();
    void timeLeft();

private:
    QTemporaryDir work;     // the current directory during a test
    QTemporaryDir folder;   // the stand-in's folder
    QString previousCurrent;
};

void ConverterLaunchTest::init()
{
    QVERIFY(work.isValid() && folder.isValid());
    previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
}

void ConverterLaunchTest::cleanup()
{
    for (const char *name : {"STANDIN_GATE", "STANDIN_STDERR", "STANDIN_STATUS", "STANDIN_CRASH",
                             "STANDIN_SECONDS", "STANDIN_SIDE"})
        qunsetenv(name);
    QDir::setCurrent(previousCurrent);
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    QDir(work.path()).removeRecursively();
    QDir().mkpath(work.path());
}

void ConverterLaunchTest::argumentsArriveUnchanged_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/home/user/alarm.wav";
    QTest::newRow("blanks") << "/home/a user/door bell.wav";
    QTest::newRow("leading and trailing blanks") << "  alarm.wav ";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("double and single quotes") << R"(say "hi" it's.wav)";
    QTest::newRow("semicolon") << "a.wav; touch planted";
    QTest::newRow("command substitution") << "$(touch planted).wav";
    QTest::newRow("backquotes and pipe") << "`touch planted` | touch planted.wav";
    QTest::newRow("variable") << "$HOME.wav";
    QTest::newRow("non-ASCII letters") << "Grüße æøå 音.wav";
    QTest::newRow("relative") << "../sounds/alarm.wav";
    QTest::newRow("leading dash") << "-h";
}

void ConverterLaunchTest::argumentsArriveUnchanged()
{
    QFETCH(QString, path);
    StandInConverter converter(folder.path());
    QCOMPARE(RunToEnd(path, folder.path()), Completed);
    QCOMPARE(converter.Arguments(), QStringList({path, path + ".bin"}));
    QVERIFY2(!QFile::exists(QDir(work.path()).filePath("planted")), "the path ran as a command");
}

void ConverterLaunchTest::outcome_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::addColumn<bool>("crash");
    QTest::addColumn<QByteArray>("side");   // what the converter tells on its side channel
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << QByteArray("0") << QByteArray() << false << QByteArray() << Completed;
    QTest::newRow("success with warnings, no side channel")
        << QByteArray("0") << QByteArray("odd chunk skipped\nin.wav: cut off\n") << false
        << QByteArray() << Completed + "\n\nodd chunk skipped\nin.wav: cut off";
    QTest::newRow("report and warning on the side channel, not standard error again")
        << QByteArray("0") << "tonvelk.exe: in.wav: " + CutOffWarning + "\n" << false
        << "progress 0\nprogress 0.5\nprogress 1\nwarning " + CutOffWarning
               + "\nreport 3.250 13000 27.4\n"
        << Completed + "\n\n" + CutOffDetails;
    QTest::newRow("silent, long, no warning")
        << QByteArray("0") << QByteArray() << false << QByteArray("report 3725.500 1862750 silent\n")
        << Completed + "\n\n1 h 2 min 6 s of sound, 1,862,750 bytes, silent, so no "
                       "signal-to-noise ratio";
    QTest::newRow("progress only") << QByteArray("0") << QByteArray() << false
                                   << QByteArray("progress 0\nprogress 1\n") << Completed;
    QTest::newRow("lines not understood, a warning with control characters")
        << QByteArray("0") << QByteArray() << false
        << QByteArray("report 1 2\nreport x 1 2\nprogress 7\nnews 1\nwarning a\x1b[2Jb\n")
        << Completed + "\n\na\\x1b[2Jb";
    QTest::newRow("failure after progress")
        << QByteArray("4") << QByteArray("tonvelk.exe: in.wav: disk full\n") << false
        << QByteArray("progress 0\nprogress 0.3\n")
        << Failed + "\n\ntonvelk.exe: in.wav: disk full";
    QTest::newRow("failure with reason")
        << QByteArray("2") << QByteArray("reading x.wav\nx.wav: not a WAV file\n") << false
        << QByteArray() << Failed + "\n\nx.wav: not a WAV file";
    QTest::newRow("failure, non-ASCII reason")
        << QByteArray("1") << QByteArray("Grüße.wav: 44100 Hz\n") << false
        << QByteArray() << Failed + "\n\nGrüße.wav: 44100 Hz";
    QTest::newRow("failure without reason") << QByteArray("3") << QByteArray() << false
                                            << QByteArray() << Failed + "\n\ntonvelk.exe ended with exit status 3.";
    QTest::newRow("crash") << QByteArray() << QByteArray() << true
                           << QByteArray() << Failed + "\n\ntonvelk.exe stopped unexpectedly.";
    QTest::newRow("crash after a reason") << QByteArray() << QByteArray("out of memory\n") << true
                                          << QByteArray() << Failed + "\n\nout of memory";
}

void ConverterLaunchTest::outcome()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, errorOutput);
    QFETCH(bool, crash);
    QFETCH(QByteArray, side);
    QFETCH(QString, message);
    StandInConverter converter(folder.path());
    if (!status.isEmpty())
        qputenv("STANDIN_STATUS", status);
    if (!errorOutput.isEmpty())
        qputenv("STANDIN_STDERR", errorOutput);
    if (crash)
        qputenv("STANDIN_CRASH", "1");
    if (!side.isEmpty())
        qputenv("STANDIN_SIDE", side);
    QCOMPARE(RunToEnd("in.wav", folder.path()), message);
    QVERIFY(converter.Ran());
}

void ConverterLaunchTest::missingConverter()
{
    const QString message = RunToEnd("in.wav", folder.path(), "/nonexistent/bin");
    QVERIFY2(message.startsWith(Failed + "\n\ntonvelk.exe was found neither in "), qPrintable(message));
    QVERIFY(!QFile::exists(QDir(work.path()).filePath("in.wav.bin")));
}

void ConverterLaunchTest::neverFromTheCurrentDirectory_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::newRow("no PATH") << "";
    QTest::newRow("dot on PATH") << ".";
    QTest::newRow("empty entries on PATH") << "::/nonexistent:";
    QTest::newRow("relative entry on PATH") << "./";
}

void ConverterLaunchTest::neverFromTheCurrentDirectory()
{
    QFETCH(QString, searchPath);
    // A converter planted in the current directory, none anywhere else.
    StandInConverter planted(work.path());
    const QString message = RunToEnd("in.wav", folder.path(), searchPath);
    QVERIFY2(message.startsWith(Failed), qPrintable(message));
    QVERIFY(!planted.Ran());
}

void ConverterLaunchTest::ownFolderBeforePath()
{
    QTemporaryDir onPath;
    StandInConverter own(folder.path());
    StandInConverter other(onPath.path());
    QCOMPARE(RunToEnd("in.wav", folder.path(), onPath.path()), Completed);
    QVERIFY(own.Ran());
    QVERIFY(!other.Ran());
}

void ConverterLaunchTest::pathWhenNotInOwnFolder()
{
    QTemporaryDir empty, onPath;
    StandInConverter converter(onPath.path());
    QCOMPARE(RunToEnd("in.wav", empty.path(), "/nonexistent:" + onPath.path()), Completed);
    QCOMPARE(converter.Arguments(), QStringList({"in.wav", "in.wav.bin"}));
}

void ConverterLaunchTest::fileThatIsNoProgram()
{
    QFile file(QDir(folder.path()).filePath("tonvelk.exe"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x7f" "ELF this is no program");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString message = RunToEnd("in.wav", folder.path());
    QVERIFY2(message.startsWith(Failed + "\n\n"), qPrintable(message));
    QVERIFY2(message.size() > Failed.size() + 2, "no reason given");
}

void ConverterLaunchTest::windowStaysResponsiveAndBusyWhileRunning()
{
    StandInConverter converter(folder.path());
    const QString gate = QDir(work.path()).filePath("gate");
    qputenv("STANDIN_GATE", gate.toLocal8Bit());

    ConverterRun *first = ConverterRun::Start("one.wav", folder.path(), {});
    ConverterRun *second = ConverterRun::Start("two.wav", folder.path(), {});
    QSignalSpy firstDone(first, &ConverterRun::Finished);
    QSignalSpy secondDone(second, &ConverterRun::Finished);

    // Start returned and the loop runs while the converters wait at the gate.
    QTRY_VERIFY(converter.Ran());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QCOMPARE(firstDone.size() + secondDone.size(), 0);

    QFile(gate).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(firstDone.size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(secondDone.size(), 1, 20000);
    QCOMPARE(firstDone.at(0).at(0).toString(), Completed);
    QCOMPARE(secondDone.at(0).at(0).toString(), Completed);
    QVERIFY2(!QGuiApplication::overrideCursor(), "busy cursor left after every run ended");
    delete first;
    delete second;
}

void ConverterLaunchTest::launchShowsTheOutcomeInAMessageBox()
{
    // The test program's folder holds no converter, so PATH is searched.
    StandInConverter converter(folder.path());
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    qputenv("STANDIN_STATUS", "4");
    qputenv("STANDIN_STDERR", "in.wav: no such file");
    MessageBoxCatcher catcher;
    LaunchConverter("in.wav");
    qputenv("PATH", savedPath);
    QTRY_COMPARE_WITH_TIMEOUT(catcher.shown.size(), 1, 20000);
    const MessageBoxCatcher::Shown &box = catcher.shown.at(0);
    QCOMPARE(box.text, Failed + "\n\nin.wav: no such file");
    QCOMPARE(box.title, TApplication::Title());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QTRY_VERIFY(catcher.shown.at(0).dismissed);
    QVERIFY(!QGuiApplication::overrideCursor());
    // A short run shows no progress window, and leaves none behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ShownProgressWindows().isEmpty());
    QCOMPARE(ConversionsUnderWay(), 0);
}

void ConverterLaunchTest::successBoxReadsOutReportAndWarnings()
{
    StandInConverter converter(folder.path());
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    qputenv("STANDIN_SIDE", "warning " + CutOffWarning + "\nreport 3.250 13000 27.4\n");
    MessageBoxCatcher catcher;
    LaunchConverter("in.wav");
    qputenv("PATH", savedPath);
    QTRY_COMPARE_WITH_TIMEOUT(catcher.shown.size(), 1, 20000);
    QTRY_VERIFY(catcher.shown.at(0).dismissed);
    // What the box shows is what a screen reader reads: the label's text.
    QCOMPARE(catcher.shown.at(0).text, Completed + "\n\n" + CutOffDetails);
    QCOMPARE(catcher.shown.at(0).labelText, catcher.shown.at(0).text);
    // The side channel was descriptor 3, named in the converter's
    // environment only.
    QCOMPARE(converter.ProgressDescriptor(), QByteArray("3"));
    QVERIFY(!qEnvironmentVariableIsSet("TONVELK_PROGRESS_FD"));
}

void ConverterLaunchTest::progressWindowsSideBySideOnTheScreen()
{
    StandInConverter converter(folder.path());
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    qputenv("STANDIN_SECONDS", "30");
    LaunchConverter("one.wav");
    QTRY_COMPARE_WITH_TIMEOUT(ShownProgressWindows().size(), 1, 10000);
    LaunchConverter("two.wav");
    qputenv("PATH", savedPath);
    QTRY_COMPARE_WITH_TIMEOUT(ShownProgressWindows().size(), 2, 10000);

    // Each later window steps aside from the earlier one, and all stay on
    // the screen.
    const QList<ProgressWindow *> windows = ShownProgressWindows();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(windows.at(0)->frameGeometry().topLeft() != windows.at(1)->frameGeometry().topLeft());
    for (const ProgressWindow *window : windows)
        QVERIFY2(screen.contains(window->frameGeometry()), "a progress window past the screen");
    for (ProgressWindow *window : windows)
        window->close();
    QTRY_COMPARE_WITH_TIMEOUT(ConversionsUnderWay(), 0, 5000);
}

void ConverterLaunchTest::cancelLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close button") << "close";
}

void ConverterLaunchTest::cancelLeavesNothingBehind()
{
    QFETCH(QString, how);
    StandInConverter converter(folder.path());
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    qputenv("STANDIN_SECONDS", "30");
    // An output from an earlier run, which a cancelled one leaves alone.
    QFile earlier(QDir(work.path()).filePath("long.wav.bin"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier output");
    earlier.close();

    MessageBoxCatcher catcher;
    LaunchConverter("long.wav");
    qputenv("PATH", savedPath);
    QTRY_COMPARE_WITH_TIMEOUT(ShownProgressWindows().size(), 1, 10000);
    ProgressWindow *window = ShownProgressWindows().at(0);
    QCOMPARE(window->windowTitle(), QStringLiteral("Converting long.wav"));
    QVERIFY(!window->isModal());
    auto *bar = window->findChild<QProgressBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->accessibleName(), QStringLiteral("Conversion progress"));
    // The converter tells how far it is: the bar fills and the time left
    // comes to be known.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() > 0, 10000);
    const auto *timeLeft = window->findChild<QLabel *>(QStringLiteral("timeLeft"));
    QVERIFY(timeLeft);
    QTRY_VERIFY_WITH_TIMEOUT(timeLeft->text().startsWith("Time left: about "), 10000);
    QVERIFY(QFile::exists(QDir(work.path()).filePath("long.wav.bin.part")));
    QCOMPARE(ConversionsUnderWay(), 1);

    if (how == "button") {
        auto *cancel = window->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == "escape") {
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        window->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 5000);
    QCOMPARE(ConversionsUnderWay(), 0);
    QVERIFY(ShownProgressWindows().isEmpty());
    // Nothing left but the earlier output, as it was, and no box at all.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList({"long.wav.bin"}));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier output"));
    QTest::qWait(200);
    QVERIFY(catcher.shown.isEmpty());
}

void ConverterLaunchTest::timeLeft_data()
{
    QTest::addColumn<double>("firstShare");
    QTest::addColumn<double>("share");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("words");
    QTest::newRow("too early") << 0.0 << 0.5 << qint64(900) << "unknown";
    QTest::newRow("too little done") << 0.2 << 0.205 << qint64(5000) << "unknown";
    QTest::newRow("a quarter in 5 s") << 0.0 << 0.25 << qint64(5000) << "about 15 s";
    QTest::newRow("counted from the first share") << 0.5 << 0.75 << qint64(5000) << "about 5 s";
    QTest::newRow("minutes") << 0.0 << 0.1 << qint64(20000) << "about 3 min 0 s";
    QTest::newRow("done") << 0.0 << 1.0 << qint64(20000) << "about 0 s";
}

void ConverterLaunchTest::timeLeft()
{
    QFETCH(double, firstShare);
    QFETCH(double, share);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, words);
    QCOMPARE(ProgressWindow::TimeLeft(firstShare, share, elapsedMs), words);
}

TONVELK_TEST_MAIN(ConverterLaunchTest)
#include "ConverterLaunchTest.moc"
