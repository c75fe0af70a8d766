// The pure rules of the converter launch, as tables: the arguments, and the
// message a finished run gives.
#include "converter/CommandLine.h"
#include "converter/Outcome.h"

#include <QTest>

// Checks five string functions of the converter launch against tables of input and expected
// result. Qt Test runs the private slots and pairs each with the slot of the same name plus _data:
// that one declares the columns and adds the rows, then the check runs once per row and fetches
// its values by column name. The rows share no state, and no converter is started.
class LaunchRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void argumentsKeepThePathWhole_data();
    void argumentsKeepThePathWhole();
    void lastErrorLine_data();
    void lastErrorLine();
    void conversionMessage_data();
    void conversionMessage();
    void withFiles_data();
    void withFiles();
    void safeText_data();
    void safeText();
};

void LaunchRulesTest::argumentsKeepThePathWhole_data()
{
    // The name and type here must match the QFETCH in the check, which looks the column up at run
    // time, not when compiling.
    QTest::addColumn<QString>("path");
    QTest::newRow("blanks") << "/home/a user/door bell.wav";
    QTest::newRow("leading and trailing blanks") << " alarm.wav  ";
    QTest::newRow("quotes") << R"(say "hi" it's.wav)";
    // No shell reads the arguments, so the expected path has no added quotes or backslashes.
    QTest::newRow("shell syntax") << "a;rm -rf x $(touch y) `id` | z & w > v.wav";
    QTest::newRow("non-ASCII") << "Grüße æøå 音.wav";
}

void LaunchRulesTest::argumentsKeepThePathWhole()
{
    QFETCH(QString, path);
    // Exactly two arguments, input first. The suffix is appended, not swapped for the old one:
    // "v.wav" gives "v.wav.bin".
    QCOMPARE(ConverterArguments(path), QStringList({path, path + ".bin"}));
}

void LaunchRulesTest::lastErrorLine_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("line");
    QTest::newRow("one line") << QByteArray("tonvelk.exe: not a WAV file\n") << "tonvelk.exe: not a WAV file";
    QTest::newRow("last of several") << QByteArray("warning: odd size\nerror: 44100 Hz, need 8000 Hz\n")
                                     << "error: 44100 Hz, need 8000 Hz";
    // Passing over the lines that are empty or blank leaves "second", and its carriage return must
    // go too.
    QTest::newRow("CR LF and trailing blank lines") << QByteArray("first\r\nsecond\r\n\r\n  \n") << "second";
    QTest::newRow("no line end") << QByteArray("cut short") << "cut short";
    QTest::newRow("UTF-8") << QByteArray("kan ikke åpne Grüße.wav\n") << "kan ikke åpne Grüße.wav";
    // QCOMPARE treats a null and an empty QString as equal, so either result passes.
    QTest::newRow("nothing") << QByteArray() << "";
    QTest::newRow("only blanks") << QByteArray(" \n\t\n") << "";
}

void LaunchRulesTest::lastErrorLine()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, line);
    QCOMPARE(LastLine(output), line);
}

void LaunchRulesTest::conversionMessage_data()
{
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    // The comparison is exact, down to the two blanks after "error.". withFiles_data repeats this
    // text, so change both together.
    const QString error = "Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.";
    QTest::newRow("success") << true << ""
                             << "Conversion completed.";
    QTest::newRow("failure with reason") << false << "not a WAV file" << error + "\n\nnot a WAV file";
    QTest::newRow("failure without reason") << false << "" << error;
    // Only the line feed inside the reason is escaped; the two that set the reason apart stay real
    // line breaks.
    QTest::newRow("reason with a line break")
        << false << "cannot start /opt/a\nb" << error + "\n\ncannot start /opt/a\\x0ab";
}

void LaunchRulesTest::conversionMessage()
{
    QFETCH(bool, succeeded);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QCOMPARE(ConversionMessage(succeeded, reason), message);
}

void LaunchRulesTest::withFiles_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("named");
    const QString error = "Conversion error.  Wave file must be uncompressed, 16bit mono and 8khz.";
    const QString in = "/home/me/door bell.wav";
    QTest::newRow("success alone") << "Conversion completed." << in + ".bin"
                                   << "Conversion completed.\n\nInput: " + in + "\nOutput: " + in + ".bin";
    // The file names go in after the first paragraph, so the details move down and stay last.
    QTest::newRow("success with details")
        << "Conversion completed.\n\n3.25 s of sound" << in + ".bin"
        << "Conversion completed.\n\nInput: " + in + "\nOutput: " + in + ".bin\n\n3.25 s of sound";
    // An empty output path leaves out the whole "Output:" line.
    QTest::newRow("failure with reason") << error + "\n\nnot a WAV file"
                                         << "" << error + "\n\nInput: " + in + "\n\nnot a WAV file";
}

void LaunchRulesTest::withFiles()
{
    QFETCH(QString, message);
    QFETCH(QString, output);
    QFETCH(QString, named);
    // The input path is not a column: it must stay the same as "in" in withFiles_data.
    QCOMPARE(WithFiles(message, "/home/me/door bell.wav", output), named);
    // A path that would break the box's lines is shown escaped.
    QCOMPARE(WithFiles("Conversion completed.", "/tmp/a\nb.wav", {}),
             QStringLiteral("Conversion completed.\n\nInput: /tmp/a\\x0ab.wav"));
}

void LaunchRulesTest::safeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Grüße, 音楽 🎵.wav"
                           << "Grüße, 音楽 🎵.wav";
    // A backslash is left alone, otherwise text that is already escaped would be escaped twice.
    QTest::newRow("escaped by the converter, as it arrived") << R"(tonvelk.exe: a\x0ab\u202e.wav: is empty)"
                                                             << R"(tonvelk.exe: a\x0ab\u202e.wav: is empty)";
    QTest::newRow("Windows path") << R"(C:\Program Files\tonvelk.exe)"
                                  << R"(C:\Program Files\tonvelk.exe)";
    QTest::newRow("C0 and DEL") << QString::fromUtf8("a\nb\r\x1b[2J\t\x7f") << R"(a\x0ab\x0d\x1b[2J\x09\x7f)";
    QTest::newRow("C1") << QString::fromUtf8("\u009b31m \u0085") << R"(\u009b31m \u0085)";
    QTest::newRow("separators") << QString::fromUtf8("a\u2028b\u2029c") << R"(a\u2028b\u2029c)";
    // Left raw, U+202E would make "vaw.exe" display as "exe.wav".
    QTest::newRow("bidi controls") << QString::fromUtf8("\u202evaw.exe \u200e\u200f\u202a\u202d\u2066\u2069\u061c")
                                   << R"(\u202evaw.exe \u200e\u200f\u202a\u202d\u2066\u2069\u061c)";
}

void LaunchRulesTest::safeText()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(SafeText(text), safe);
}

// Creates no application object, so the functions tested here must not need one.
QTEST_APPLESS_MAIN(LaunchRulesTest)
#include "LaunchRulesTest.moc"
