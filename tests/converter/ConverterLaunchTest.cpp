// Running the converter: what it is given, where it is looked for, what it
// tells on its side channel and what the user is told, with the stand-in
// converter.
#include "StandInConverter.h"
#include "TestMain.h"

#include "converter/ConverterRun.h"
#include "converter/Outcome.h"
#include "converter/ProgressChannel.h"
#include "converter/ProgressFigures.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString Completed = QStringLiteral("Conversion completed.");
const QString Failed = QStringLiteral("Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.");

// Runs the converter found in programFolder (or on searchPath) on path and
// returns the message the run reported.
QString RunToEnd(const QString& path, const QString& programFolder, const QString& searchPath = QString())
{
    // The spy is attached after Start returns, so Finished has to come from the event loop, even
    // when no converter is found. Emitted within Start it would be lost, and the wait would run
    // its full 20 seconds.
    ConverterRun* run = ConverterRun::Start(path, programFolder, searchPath);
    QSignalSpy finished(run, &ConverterRun::Finished);
    const bool ended = finished.wait(20000);
    run->deleteLater();
    // The text returned here matches no expected message, so a timeout or a second report fails
    // the caller's own comparison.
    if (!ended || finished.size() != 1)
        return QStringLiteral("<no report>");
    return finished.at(0).at(0).toString();
}

// The message of a run on `path` in the current directory: `message` with
// the input, and on success the output, below its first line.
QString Naming(const QString& message, const QString& path)
{
    // absoluteFilePath puts the current directory before a relative path without resolving dots,
    // and returns an absolute path unchanged. It must therefore be called while the current
    // directory is still the one the run had.
    const QString input = QDir::current().absoluteFilePath(path);
    // Tested by its beginning, since a successful message may go on with details. A failed one
    // gets an empty output, and so no "Output:" line.
    return WithFiles(message, input, message.startsWith(Completed) ? input + QStringLiteral(".bin") : QString());
}

// A warning the converter gives for a cut-off file, and its report.
const QByteArray CutOffWarning = "warning: the file claims 16000 samples but holds only 8000; "
                                 "converting the 8000 samples present";
// What "report 3.250 13000 27.4" becomes: the trailing zero goes and the thousands are grouped.
// The report stands before the warning, although the rows using this tell the warning first.
const QString CutOffDetails = QStringLiteral("3.25 s of sound, 13,000 bytes, signal-to-noise "
                                             "ratio 27.4 dB\n") +
                              QString::fromLatin1(CutOffWarning);

}  // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// one named before it, which then runs once per row, with init and cleanup around each row.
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
    void runsGoOnWhileTheLoopRuns();
    void messageNamesTheFiles();
    void warningsPastTheCapOrTooLong_data();
    void warningsPastTheCapOrTooLong();
    void figuresStayTruthful_data();
    void figuresStayTruthful();
    void estimate_data();
    void estimate();
    void timeLeft_data();
    void timeLeft();

private:
    QTemporaryDir work;  // the current directory during a test
    QTemporaryDir folder;  // the stand-in's folder
    // Where cleanup goes back to before it removes the work folder.
    QString previousCurrent;
};

void ConverterLaunchTest::init()
{
    QVERIFY(work.isValid() && folder.isValid());
    previousCurrent = QDir::currentPath();
    // Relative names such as in.wav resolve here, and a file made by a path that ran as a command
    // would appear here too.
    QVERIFY(QDir::setCurrent(work.path()));
}

void ConverterLaunchTest::cleanup()
{
    // Children inherit these, so one left set would change the rows after it. QTest runs cleanup
    // after a failed check as well, which a test's own qunsetenv would miss. A new STANDIN_
    // variable belongs in this list.
    for (const char* name :
         {"STANDIN_GATE", "STANDIN_STDERR", "STANDIN_STATUS", "STANDIN_CRASH", "STANDIN_SECONDS", "STANDIN_SIDE",
          "STANDIN_TELL", "STANDIN_PAUSE_MS", "STANDIN_WARNINGS", "STANDIN_LONG_WARNING"})
        qunsetenv(name);
    // Before the removal below: otherwise the process would be left standing in a deleted
    // directory, even though one of the same name is made again.
    QDir::setCurrent(previousCurrent);
    // removeRecursively takes the folder itself too, so it is made again: both QTemporaryDir
    // objects serve all the tests, not one.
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
    // Passed through a shell, this would create the file "planted" in the work folder, which the
    // test looks for afterwards. The next two rows plant the same file by other means.
    QTest::newRow("semicolon") << "a.wav; touch planted";
    QTest::newRow("command substitution") << "$(touch planted).wav";
    QTest::newRow("backquotes and pipe") << "`touch planted` | touch planted.wav";
    QTest::newRow("variable") << "$HOME.wav";
    QTest::newRow("non-ASCII letters") << "Grüße æøå 音.wav";
    QTest::newRow("relative") << "../sounds/alarm.wav";
    // Would read as an option; the converter must still get "-h" and "-h.bin" as its two
    // arguments.
    QTest::newRow("leading dash") << "-h";
}

void ConverterLaunchTest::argumentsArriveUnchanged()
{
    QFETCH(QString, path);
    StandInConverter converter(folder.path());
    QCOMPARE(RunToEnd(path, folder.path()), Naming(Completed, path));
    // Compared as a list, so a path split at its blanks would show as extra arguments. The
    // converter gets "../sounds/alarm.wav" as given; the absolute form is for the message.
    QCOMPARE(converter.Arguments(), QStringList({path, path + ".bin"}));
    QVERIFY2(!QFile::exists(QDir(work.path()).filePath("planted")), "the path ran as a command");
}

void ConverterLaunchTest::outcome_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::addColumn<bool>("crash");
    QTest::addColumn<QByteArray>("side");  // what the converter tells on its side channel
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << QByteArray("0") << QByteArray() << false << QByteArray() << Completed;
    // With nothing told on the side channel, the whole of standard error is shown after a success,
    // both lines here.
    QTest::newRow("success with warnings, no side channel")
        << QByteArray("0") << QByteArray("odd chunk skipped\nin.wav: cut off\n") << false << QByteArray()
        << Completed + "\n\nodd chunk skipped\nin.wav: cut off";
    QTest::newRow("report and warning on the side channel, not standard error again")
        << QByteArray("0") << "tonvelk.exe: in.wav: " + CutOffWarning + "\n"
        << false << "progress 0\nprogress 0.5\nprogress 1\nwarning " + CutOffWarning + "\nreport 3.250 13000 27.4\n"
        << Completed + "\n\n" + CutOffDetails;
    // 3725.5 s is 1 h, 2 min and 5.5 s, shown as 6 s; the short report of 3.250 s keeps its
    // fraction.
    QTest::newRow("silent, long, no warning")
        << QByteArray("0") << QByteArray() << false << QByteArray("report 3725.500 1862750 silent\n")
        << Completed + "\n\n1 h 2 min 6 s of sound, 1,862,750 bytes, silent, so no "
                       "signal-to-noise ratio";
    QTest::newRow("progress only") << QByteArray("0") << QByteArray() << false << QByteArray("progress 0\nprogress 1\n")
                                   << Completed;
    // A report short of a figure, one with a word for a number, a share above 1 and an unknown
    // kind of line are passed over without failing the run. The warning after them still counts,
    // with its escape character made visible.
    QTest::newRow("lines not understood, a warning with control characters")
        << QByteArray("0") << QByteArray() << false
        << QByteArray("report 1 2\nreport x 1 2\nprogress 7\nnews 1\nwarning a\x1b[2Jb\n")
        << Completed + "\n\na\\x1b[2Jb";
    QTest::newRow("failure after progress")
        << QByteArray("4") << QByteArray("tonvelk.exe: in.wav: disk full\n") << false
        << QByteArray("progress 0\nprogress 0.3\n") << Failed + "\n\ntonvelk.exe: in.wav: disk full";
    // After a failure the last line of standard error is the reason; "reading x.wav" before it is
    // left out.
    QTest::newRow("failure with reason") << QByteArray("2") << QByteArray("reading x.wav\nx.wav: not a WAV file\n")
                                         << false << QByteArray() << Failed + "\n\nx.wav: not a WAV file";
    QTest::newRow("failure, non-ASCII reason") << QByteArray("1") << QByteArray("Grüße.wav: 44100 Hz\n") << false
                                               << QByteArray() << Failed + "\n\nGrüße.wav: 44100 Hz";
    QTest::newRow("failure without reason") << QByteArray("3") << QByteArray() << false << QByteArray()
                                            << Failed + "\n\ntonvelk.exe ended with exit status 3.";
    QTest::newRow("crash") << QByteArray() << QByteArray() << true << QByteArray()
                           << Failed + "\n\ntonvelk.exe stopped unexpectedly.";
    // A reason the converter gave before it crashed takes the place of the sentence about stopping
    // unexpectedly.
    QTest::newRow("crash after a reason")
        << QByteArray() << QByteArray("out of memory\n") << true << QByteArray() << Failed + "\n\nout of memory";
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
    QCOMPARE(RunToEnd("in.wav", folder.path()), Naming(message, "in.wav"));
    QVERIFY(converter.Ran());
}

void ConverterLaunchTest::missingConverter()
{
    const QString message = RunToEnd("in.wav", folder.path(), "/nonexistent/bin");
    // Only the beginning is compared, because the places searched follow and the program folder's
    // name differs from run to run.
    QVERIFY2(message.startsWith(Naming(Failed, "in.wav") + "\n\ntonvelk.exe was found neither in "),
             qPrintable(message));
    QVERIFY(!QFile::exists(QDir(work.path()).filePath("in.wav.bin")));
}

void ConverterLaunchTest::neverFromTheCurrentDirectory_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::newRow("no PATH") << "";
    QTest::newRow("dot on PATH") << ".";
    // An empty entry stands for the current directory by the shells' convention. This value has
    // three of them: two before the first path and one after the last colon.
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
    // The message alone would not do: a planted converter that ran and then failed could give one
    // beginning the same way.
    QVERIFY(!planted.Ran());
}

void ConverterLaunchTest::ownFolderBeforePath()
{
    QTemporaryDir onPath;
    StandInConverter own(folder.path());
    StandInConverter other(onPath.path());
    QCOMPARE(RunToEnd("in.wav", folder.path(), onPath.path()), Naming(Completed, "in.wav"));
    QVERIFY(own.Ran());
    QVERIFY(!other.Ran());
}

void ConverterLaunchTest::pathWhenNotInOwnFolder()
{
    QTemporaryDir empty, onPath;
    StandInConverter converter(onPath.path());
    // The first entry does not exist, so the search has to go on past it to the second.
    QCOMPARE(RunToEnd("in.wav", empty.path(), "/nonexistent:" + onPath.path()), Naming(Completed, "in.wav"));
    QCOMPARE(converter.Arguments(), QStringList({"in.wav", "in.wav.bin"}));
}

void ConverterLaunchTest::fileThatIsNoProgram()
{
    QFile file(QDir(folder.path()).filePath("tonvelk.exe"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two literals, because E is a hexadecimal digit and would be read as part of \x7f.
    file.write("\x7f"
               "ELF this is no program");
    file.close();
    // Executable by its permissions, so that the failure comes from starting it and differs from
    // missingConverter's.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString message = RunToEnd("in.wav", folder.path());
    QVERIFY2(message.startsWith(Naming(Failed, "in.wav") + "\n\n"), qPrintable(message));
    // The 2 is for the two line breaks before the reason. That there is a reason is checked, not
    // its wording.
    QVERIFY2(message.size() > Naming(Failed, "in.wav").size() + 2, "no reason given");
}

void ConverterLaunchTest::runsGoOnWhileTheLoopRuns()
{
    StandInConverter converter(folder.path());
    const QString gate = QDir(work.path()).filePath("gate");
    // Set before either Start, since a child gets its environment as it is launched.
    qputenv("STANDIN_GATE", gate.toLocal8Bit());

    ConverterRun* first = ConverterRun::Start("one.wav", folder.path(), {});
    ConverterRun* second = ConverterRun::Start("two.wav", folder.path(), {});
    // Both spies are in place before the event loop first runs, in the QTRY_VERIFY below, so
    // neither report can be missed.
    QSignalSpy firstDone(first, &ConverterRun::Finished);
    QSignalSpy secondDone(second, &ConverterRun::Finished);

    // Start returned and the loop runs while the converters wait at the gate.
    QTRY_VERIFY(converter.Ran());
    QCOMPARE(firstDone.size() + secondDone.size(), 0);

    // Creating the file is enough to open the gate; nothing is written to it, and the temporary
    // QFile closes it at once.
    QFile(gate).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(firstDone.size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(secondDone.size(), 1, 20000);
    QCOMPARE(firstDone.at(0).at(0).toString(), Naming(Completed, "one.wav"));
    QCOMPARE(secondDone.at(0).at(0).toString(), Naming(Completed, "two.wav"));
    delete first;
    delete second;
}

void ConverterLaunchTest::messageNamesTheFiles()
{
    // Written out once in full: the first line as it always was, then the
    // files, then what the converter told.
    StandInConverter converter(folder.path());
    qputenv("STANDIN_SIDE", "warning " + CutOffWarning + "\nreport 3.250 13000 27.4\n");
    const QString in = QDir(work.path()).filePath("in.wav");
    QCOMPARE(RunToEnd("in.wav", folder.path()),
             Completed + "\n\nInput: " + in + "\nOutput: " + in + ".bin\n\n" + CutOffDetails);
    // cleanup comes after the whole test, so without this the second run would tell the first
    // one's warning and report as well.
    qunsetenv("STANDIN_SIDE");
    qputenv("STANDIN_STATUS", "2");
    qputenv("STANDIN_STDERR", "in.wav: not a WAV file\n");
    QCOMPARE(RunToEnd("in.wav", folder.path()), Failed + "\n\nInput: " + in + "\n\nin.wav: not a WAV file");
    // The side channel was descriptor 3, named in the converter's
    // environment only.
    QCOMPARE(converter.ProgressDescriptor(), QByteArray("3"));
    QVERIFY(!qEnvironmentVariableIsSet("TONVELK_PROGRESS_FD"));
}

void ConverterLaunchTest::warningsPastTheCapOrTooLong_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("details");
    QString hundred;
    for (int i = 1; i <= 100; ++i)
        hundred += QStringLiteral("\nnumber %1").arg(i);
    // "warning " takes 8 of the characters LongestLine allows, which leaves the rest for the text.
    // The rows below put that limit at 4096: 4088 + 8 is still whole, 4089 + 8 is cut.
    const QString cut = QString(ProgressChannel::LongestLine - 8, QLatin1Char('w')) + "…";
    QTest::newRow("150 warnings") << QByteArray("STANDIN_WARNINGS") << QByteArray("150")
                                  << hundred + "\nand 50 more warnings";
    // One past the cap of 100, where the closing line must use the singular.
    QTest::newRow("101 warnings") << QByteArray("STANDIN_WARNINGS") << QByteArray("101")
                                  << hundred + "\nand 1 more warning";
    QTest::newRow("9,000 characters, in pieces")
        << QByteArray("STANDIN_LONG_WARNING") << QByteArray("9000") << "\n" + cut;
    // One byte past the longest line, and a line of 5,000 in one write: cut
    // the same, wherever the reads fall.
    QTest::newRow("4,097 characters in pieces")
        << QByteArray("STANDIN_LONG_WARNING") << QByteArray("4089") << "\n" + cut;
    // What is left of the overlong line is dropped up to its line break, and the next warning is
    // read as usual.
    QTest::newRow("5,000 characters at once")
        << QByteArray("STANDIN_SIDE") << "warning " + QByteArray(5000, 'w') + "\nwarning next\n"
        << "\n" + cut + "\nnext";
    QTest::newRow("the longest that is whole") << QByteArray("STANDIN_LONG_WARNING") << QByteArray("4088")
                                               << "\n" + QString(ProgressChannel::LongestLine - 8, QLatin1Char('w'));
    // The 8 and 4087 characters make 4095 bytes and ü takes two more, so the limit falls between
    // its bytes. The whole letter goes, rather than leaving half of it before the ellipsis.
    QTest::newRow("cut inside a letter") << QByteArray("STANDIN_SIDE") << "warning " + QByteArray(4087, 'w') + "ü\n"
                                         << "\n" + QString(4087, QLatin1Char('w')) + "…";
}

void ConverterLaunchTest::warningsPastTheCapOrTooLong()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, details);
    StandInConverter converter(folder.path());
    qputenv(variable.constData(), value);
    const QString message = RunToEnd("in.wav", folder.path());
    qunsetenv("STANDIN_WARNINGS");
    qunsetenv("STANDIN_LONG_WARNING");
    // Each details value begins with a line break of its own; with the one added here that makes
    // the blank line below the files.
    QCOMPARE(message, Naming(Completed, "in.wav") + "\n" + details);
}

void ConverterLaunchTest::figuresStayTruthful_data()
{
    QTest::addColumn<QByteArray>("told");  // STANDIN_TELL
    QTest::addColumn<double>("shown");
    QTest::newRow("backwards is held") << QByteArray("progress 0.6|progress 0.2|progress 0.05") << 0.6;
    // A share of 0 after progress starts the estimate over, as the timeLeft rows show, but the bar
    // does not go back with it.
    QTest::newRow("started over, the bar held") << QByteArray("progress 0.5|progress 0|progress 0.1") << 0.5;
    QTest::newRow("out of range ignored") << QByteArray("progress 0.3|progress 7|progress -1") << 0.3;
}

void ConverterLaunchTest::figuresStayTruthful()
{
    QFETCH(QByteArray, told);
    QFETCH(double, shown);
    StandInConverter converter(folder.path());
    qputenv("STANDIN_TELL", told);
    qputenv("STANDIN_PAUSE_MS", "20");
    // Not through RunToEnd, which gives up the run: its figures are read after it has ended.
    ConverterRun* run = ConverterRun::Start("in.wav", folder.path(), {});
    QSignalSpy finished(run, &ConverterRun::Finished);
    QVERIFY(finished.wait(20000));
    // The end of a successful run does not move the figure to 1 by itself; it stays at the highest
    // share accepted, 0.6 in the first row.
    QCOMPARE(run->Figures().Shown(), shown);
    delete run;
}

void ConverterLaunchTest::estimate_data()
{
    QTest::addColumn<double>("firstShare");
    QTest::addColumn<double>("share");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("words");
    QTest::newRow("too early") << 0.0 << 0.5 << qint64(900) << "unknown";
    // Only 0.005 was done since the first share, less than the hundredth an estimate needs,
    // however long it took.
    QTest::newRow("too little done") << 0.2 << 0.205 << qint64(5000) << "unknown";
    QTest::newRow("a quarter in 5 s") << 0.0 << 0.25 << qint64(5000) << "about 15 s";
    // A quarter of the work took 5 s and a quarter is left, hence 5 s. Counted from 0 it would be
    // three quarters in 5 s, and so about 2 s.
    QTest::newRow("counted from the first share") << 0.5 << 0.75 << qint64(5000) << "about 5 s";
    // A tenth in 20 s leaves nine tenths, 180 s; the seconds are written even when they are 0.
    QTest::newRow("minutes") << 0.0 << 0.1 << qint64(20000) << "about 3 min 0 s";
    QTest::newRow("done") << 0.0 << 1.0 << qint64(20000) << "about 0 s";
}

void ConverterLaunchTest::estimate()
{
    QFETCH(double, firstShare);
    QFETCH(double, share);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, words);
    QCOMPARE(ProgressFigures::Estimate(firstShare, share, elapsedMs), words);
}

void ConverterLaunchTest::timeLeft_data()
{
    // Shares told at times (ms), then the time left asked at `askedMs`.
    QTest::addColumn<QList<double>>("shares");
    // One time for each share, in the same order: the test reads both lists by the same index.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("askedMs");
    QTest::addColumn<QString>("words");
    QTest::addColumn<double>("shown");
    QTest::newRow("steady") << QList<double>{0, 0.25} << QList<qint64>{0, 5000} << qint64(5000) << "about 15 s" << 0.25;
    // One millisecond longer than StallMs after the last news, at 5000. The estimate is withdrawn
    // while the share shown stays.
    QTest::newRow("nothing new for a while") << QList<double>{0, 0.25} << QList<qint64>{0, 5000}
                                             << qint64(5000 + ProgressFigures::StallMs + 1) << "unknown" << 0.25;
    // The last news is from 5000, 3600 ms before the question. Had the repeat at 8500 counted,
    // only 100 ms would have passed and an estimate would still be given.
    QTest::newRow("the same share again is no news")
        << QList<double>{0, 0.25, 0.25} << QList<qint64>{0, 5000, 8500} << qint64(8600) << "unknown" << 0.25;
    // The pace is taken up to the moment asked, not up to the last news: 0.6 in 8 s leaves 5.3 s,
    // rounded up to 6. Up to 6000 it would be 4 s.
    QTest::newRow("backwards: held, and no news")
        << QList<double>{0, 0.6, 0.2, 0.05} << QList<qint64>{0, 6000, 7000, 8000} << qint64(8000) << "about 6 s" << 0.6;
    // From the 0 at 6000, a quarter took 5 s, so three quarters need 15 s. The bar meanwhile keeps
    // the 0.5 reached before.
    QTest::newRow("started over: the estimate from there")
        << QList<double>{0, 0.5, 0, 0.25} << QList<qint64>{0, 5000, 6000, 11000} << qint64(11000) << "about 15 s"
        << 0.5;
    QTest::newRow("started over: unknown at first")
        << QList<double>{0, 0.5, 0} << QList<qint64>{0, 5000, 6000} << qint64(6500) << "unknown" << 0.5;
}

void ConverterLaunchTest::timeLeft()
{
    QFETCH(QList<double>, shares);
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, askedMs);
    QFETCH(QString, words);
    QFETCH(double, shown);
    ProgressFigures figures;
    // Before the first Tell there is no share to count from, so nothing is known and no time can
    // be given.
    QVERIFY(!figures.Known());
    QCOMPARE(figures.TimeLeft(0), QStringLiteral("unknown"));
    // The times are arguments rather than read from a clock, so the stalls in these rows need no
    // waiting and come out the same on a slow machine.
    for (qsizetype i = 0; i < shares.size(); ++i)
        figures.Tell(shares.at(i), times.at(i));
    QCOMPARE(figures.TimeLeft(askedMs), words);
    QCOMPARE(figures.Shown(), shown);
}

TONVELK_TEST_MAIN(ConverterLaunchTest)
#include "ConverterLaunchTest.moc"
