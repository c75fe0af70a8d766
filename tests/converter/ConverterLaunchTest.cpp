// Running the converter: what it is given, where it is looked for, and what
// the user is told, with a stand-in converter script.
#include "StandInConverter.h"
#include "MessageBoxCatcher.h"
#include "TestMain.h"

#include "converter/ConverterRun.h"
#include "converter/Launch.h"

#include <QCursor>
#include <QGuiApplication>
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
    for (const char *name : {"STANDIN_GATE", "STANDIN_STDERR", "STANDIN_STATUS", "STANDIN_CRASH"})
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
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << QByteArray("0") << QByteArray() << false << Completed;
    QTest::newRow("success with warnings") << QByteArray("0") << QByteArray("odd chunk skipped\n")
                                           << false << Completed;
    QTest::newRow("failure with reason")
        << QByteArray("2") << QByteArray("reading x.wav\nx.wav: not a WAV file\n") << false
        << Failed + "\n\nx.wav: not a WAV file";
    QTest::newRow("failure, non-ASCII reason")
        << QByteArray("1") << QByteArray("Grüße.wav: 44100 Hz\n") << false
        << Failed + "\n\nGrüße.wav: 44100 Hz";
    QTest::newRow("failure without reason") << QByteArray("3") << QByteArray() << false
                                            << Failed + "\n\ntonvelk.exe ended with exit status 3.";
    QTest::newRow("crash") << QByteArray() << QByteArray() << true
                           << Failed + "\n\ntonvelk.exe stopped unexpectedly.";
    QTest::newRow("crash after a reason") << QByteArray() << QByteArray("out of memory\n") << true
                                          << Failed + "\n\nout of memory";
}

void ConverterLaunchTest::outcome()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, errorOutput);
    QFETCH(bool, crash);
    QFETCH(QString, message);
    StandInConverter converter(folder.path());
    if (!status.isEmpty())
        qputenv("STANDIN_STATUS", status);
    if (!errorOutput.isEmpty())
        qputenv("STANDIN_STDERR", errorOutput);
    if (crash)
        qputenv("STANDIN_CRASH", "1");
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
}

TONVELK_TEST_MAIN(ConverterLaunchTest)
#include "ConverterLaunchTest.moc"
