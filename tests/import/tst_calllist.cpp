/*
 * Checks how the bytes of a call list become lines, how a line is cut into its seven fields, and
 * how a duration text becomes whole minutes. The helpers build lines with each field at its column
 * and walk a file as the import does, so most tests compare plain lists. Two readers are covered:
 * CallListFile, which gives lines from a file it holds open, and CallLineCursor, which takes them
 * from a CallListSource piece by piece. Quick byte paths are held against plainer ones on random
 * input with fixed seeds, so a failure comes back on the next run. Input that must be refused is
 * expected to throw VbError.
 */
#include "qftest.h"
#include "support/calllines.h"

#include "import/calllist.h"
#include "import/callread.h"
#include "vb/error.h"
#include "vb/text.h"
#include "namedpipe.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// A call line with each field at its column; blanks elsewhere unless filler says.
QByteArray callLine(const QByteArray &entry, const QByteArray &phone, const QByteArray &date,
                    const QByteArray &time, const QByteArray &units, const QByteArray &duration,
                    const QByteArray &cost, char filler = ' ')
{
    // The list is in column order, and both the cut tests and the field enum rely on the same
    // order: entry, phone, date, time, units, duration, cost.
    return QfTest::CallLine({entry, phone, date, time, units, duration, cost}, filler);
}

// A line with all seven fields set, which the cut tests shorten with left() to end it inside or
// between fields. Entry, units and cost carry leading blanks here, so these fields also show that
// the cut trims them.
QByteArray fullLine()
{
    // Byte 80 is the euro sign in Windows-1252; the tests expect it back as the Unicode character
    // U+20AC once the field is decoded.
    return callLine("         17", "03023125117", "04.10.04", "09:15:02", "    3", "03:12,40",
                    "  0,19 \x80");
}

// The seven fields as decoded text, each looked up on its own through CallFieldText. The order of
// the result is that of the expected lists in the data rows, so an entry added to one must be
// added to the other at the same place.
QStringList fields(QByteArrayView line)
{
    const CallField all[] = {CallField::Entry, CallField::Phone,    CallField::Date, CallField::Time,
                             CallField::Units, CallField::Duration, CallField::Cost};
    QStringList r;
    for (CallField f : all)
        r << CallFieldText(line, f);
    return r;
}

// The name is fixed, so one folder holds one such file; a test that needs two at once needs a
// second folder or another name. The folder must outlive the use of the returned path, as
// QTemporaryDir removes its contents when it is destroyed.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    return QfTest::WriteTestFile(dir.filePath(QStringLiteral("list.txt")), bytes);
}

// The call lines as the import takes them: three header lines, then lines up
// to the first empty one or the end of the file.
QList<QByteArray> callLines(const QString &path)
{
    CallListFile file(path);
    // The header lines are read and dropped whatever they hold, so an empty one among them does
    // not end the calls.
    for (int i = 0; i < 3; ++i)
        file.ReadLine();
    QList<QByteArray> calls;
    // The first call line is read before AtEnd is asked. A file that ends right after its header
    // therefore throws VbError from ReadLine instead of giving an empty list, while one with an
    // empty fourth line gives an empty list without an error.
    do {
        const QByteArrayView line = file.ReadLine();
        if (line.isEmpty())
            break;
        // ReadLine gives a view, and the file object is gone when this function returns, so the
        // bytes are copied into the list.
        calls << line.toByteArray();
    } while (!file.AtEnd());
    return calls;
}

} // namespace

// Qt Test runs each private slot as a test. A slot named like another with "_data" added supplies
// its rows, and the test then runs once for each row; a slot without such a partner runs once.
class tst_calllist : public QObject
{
    Q_OBJECT
private slots:
    void fieldCuts_data();
    void fieldCuts();
    void fieldCutsReadNothingBetweenFields();
    void fieldCutsAgreeWithSubText();
    void codePage_data();
    void codePage();
    void codePageRoundTrip();

    void lineEndsOfTheImportReader_data();
    void lineEndsOfTheImportReader();
    void readingPastTheEndFails();
    void pathsThatAreNoFile_data();
    void pathsThatAreNoFile();
    void regularFileBehindALink();
    void importLines_data();
    void importLines();
    void garbageNeverCrashes();

    void callMinutes_data();
    void callMinutes();
    void callMinutesFails_data();
    void callMinutesFails();
    void callMinutesBothWaysAgree();

    void exampleFile();
};

void tst_calllist::fieldCuts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("expected");

    const QByteArray full = fullLine();
    QTest::newRow("whole line") << full
        << QStringList{"17", "03023125117", "04.10.04", "09:15:02", "3", "03:12,40", QStringLiteral("0,19 €")};
    // The cut lengths follow from the columns, counted from 0. Here 20 bytes leave eight digits of
    // the phone number, so that field starts at 12. In the same way 49 bytes leave the five
    // characters "04.10" of a date starting at 44, and 86 leave "03:" of a duration starting at
    // 83.
    QTest::newRow("ends inside the phone number") << full.left(20)
        << QStringList{"17", "03023125", "", "", "", "", ""};
    QTest::newRow("ends right before the date") << full.left(44)
        << QStringList{"17", "03023125117", "", "", "", "", ""};
    QTest::newRow("ends inside the date") << full.left(49)
        << QStringList{"17", "03023125117", "04.10", "", "", "", ""};
    QTest::newRow("ends with the units") << full.left(80)
        << QStringList{"17", "03023125117", "04.10.04", "09:15:02", "3", "", ""};
    // A field the line breaks off in gives the part that is there, and the fields behind it are
    // empty; a short line is no error.
    QTest::newRow("ends inside the duration") << full.left(86)
        << QStringList{"17", "03023125117", "04.10.04", "09:15:02", "3", "03:", ""};
    QTest::newRow("entry number only") << QByteArray("  5")
        << QStringList{"5", "", "", "", "", "", ""};
    QTest::newRow("empty line") << QByteArray() << QStringList{"", "", "", "", "", "", ""};
    QTest::newRow("line of blanks") << QByteArray(130, ' ') << QStringList{"", "", "", "", "", "", ""};
    QTest::newRow("inner blanks stay") << callLine("1", "030 2312 5117", "", "", "", "", "")
        << QStringList{"1", "030 2312 5117", "", "", "", "", ""};
    // The literal is split after \xe4 because a hex escape takes every hex digit that follows, and
    // the "c" of the next part is one.
    QTest::newRow("Windows-1252 text") << callLine("1", "B\xe4""ckerei M\xfcller", "", "", "", "", "1,00 \x80")
        << QStringList{"1", QStringLiteral("Bäckerei Müller"), "", "", "", "", QStringLiteral("1,00 €")};
    // Each field is as wide as it can be: 11, 30, 8, 8, 5, 16 and 8 bytes. A span one byte too
    // short would lose the last character here, which the rows with shorter texts could not show.
    QTest::newRow("fields filled to their last byte")
        << callLine("12345678901", QByteArray(30, '9'), "31.12.04", "23:59:59", "32767",
                    "1234567890123456", "99999,99")
        << QStringList{"12345678901", QString(30, u'9'), "31.12.04", "23:59:59", "32767",
                       "1234567890123456", "99999,99"};
}

void tst_calllist::fieldCuts()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, expected);
    QCOMPARE(fields(line), expected);

    // The same expectations for the second way to the fields: CutCallLine cuts all seven at once
    // and gives bytes, which are decoded here before they are compared.
    const CallLine c = CutCallLine(line);
    const QByteArrayView cut[] = {c.Entry, c.Phone, c.Date, c.Time, c.Units, c.Duration, c.Cost};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(Decode1252(cut[i]), expected.at(i));
}

void tst_calllist::fieldCutsReadNothingBetweenFields()
{
    // Every byte outside the seven fields is an X; none of them may show.
    const QByteArray line = callLine("1", "030", "04.10.04", "09:15:02", "3", "03:12,40", "0,19", 'X')
                            + QByteArray(40, 'X');
    // The same call with blanks as filler. Had a span reached one byte too far on either side, the
    // line above would give an X where this one gives a trimmed blank, and the two lists would
    // differ.
    const QByteArray blankFields = callLine("1", "030", "04.10.04", "09:15:02", "3", "03:12,40", "0,19");
    QCOMPARE(fields(line), fields(blankFields));
    QCOMPARE(CallFieldText(line, CallField::Phone), QStringLiteral("030"));
    QCOMPARE(CallFieldText(line, CallField::Cost), QStringLiteral("0,19"));
}

void tst_calllist::fieldCutsAgreeWithSubText()
{
    // Lines of blanks with a few other bytes, of every length around the fields.
    QRandomGenerator rng(45);
    // An array of single characters and no string literal, so sizeof is the number of entries, the
    // NUL among them, without a terminator. Half the entries are blanks; the NUL and byte 80 are
    // there to show that both sides agree on what is trimmed.
    const char alphabet[] = {' ', ' ', ' ', ' ', '0', 'a', '\x80', '\0'};
    const CallField all[] = {CallField::Entry, CallField::Phone,    CallField::Date, CallField::Time,
                             CallField::Units, CallField::Duration, CallField::Cost};
    // Every fourth round takes a length from 100 to 199, the others one from 0 to 129, so lines
    // end before, inside and behind the fields. In odd rounds seven bytes of eight are made blank
    // outright, which gives long runs for the trimming to cross.
    for (int round = 0; round < 10000; ++round) {
        // Every length around the fields, a whole line's among them, and longer.
        QByteArray line(int(round % 4 ? rng.bounded(130) : 100 + rng.bounded(100)), ' ');
        // Every other line mostly blank, with long runs of blanks.
        for (char &c : line)
            c = round % 2 && rng.bounded(8) ? ' ' : alphabet[rng.bounded(int(sizeof alphabet))];
        const CallLine cut = CutCallLine(line);
        const QByteArrayView cuts[] = {cut.Entry, cut.Phone, cut.Date, cut.Time, cut.Units, cut.Duration, cut.Cost};
        for (CallField f : all) {
            const CallFieldSpan span = CallFieldSpanOf(f);
            // The plain definition of a field: its span taken from the line, then trimmed.
            // CallFieldBytes and CutCallLine must both give exactly this.
            const QByteArrayView expected = TrimText(SubText(QByteArrayView(line), span.start, span.length));
            QCOMPARE(CallFieldBytes(line, f), expected);
            // The cut line's views are of the line itself.
            const QByteArrayView c = cuts[int(f)];
            QCOMPARE(c, expected);
            // Compares addresses, since equal bytes alone would not show a view of some other
            // buffer. An empty view is let through because its pointer need not lie in the line.
            QVERIFY(c.isEmpty() || (c.data() >= line.constData() && c.data() + c.size() <= line.constEnd()));
        }
    }
}

void tst_calllist::codePage_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("A") << 0x41 << 0x41;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // Bytes without a character in the code page keep their own number as the code point. That
    // makes the mapping reversible, which codePageRoundTrip needs for all 256 bytes.
    QTest::newRow("unassigned 81") << 0x81 << 0x81;
    QTest::newRow("low quote") << 0x84 << 0x201E;
    QTest::newRow("unassigned 9D") << 0x9D << 0x9D;
    QTest::newRow("Y diaeresis") << 0x9F << 0x178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("a umlaut") << 0xE4 << 0xE4;
    QTest::newRow("sharp s") << 0xDF << 0xDF;
    QTest::newRow("NUL") << 0x00 << 0x00;
}

void tst_calllist::codePage()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    // The cast to uchar matters where char is signed: byte 80 would otherwise arrive as a negative
    // number.
    QCOMPARE(int(Char1252ToUnicode(uchar(byte))), unicode);
    const char b = char(byte);
    QCOMPARE(Decode1252(QByteArrayView(&b, 1)), QString(QChar(char16_t(unicode))));
}

void tst_calllist::codePageRoundTrip()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // One character per byte, so the 256 bytes give 256 characters and positions in the text match
    // positions in the bytes.
    const QString text = Decode1252(all);
    QCOMPARE(text.size(), 256);
    QByteArray back;
    QVERIFY(Encode1252(text, back));
    QCOMPARE(back, all);

    QVERIFY(!Encode1252(QStringLiteral("0190\u0100"), back)); // no byte for it
    QVERIFY(!Encode1252(QString(QChar(0x80)), back));        // byte 80 is the euro sign
    // An empty text can be encoded and must leave the output empty, whatever the earlier calls did
    // to `back`.
    QVERIFY(Encode1252(QString(), back));
    QCOMPARE(back, QByteArray());
}

void tst_calllist::lineEndsOfTheImportReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\nccc\r\n") << L{"a", "bb", "ccc"};
    QTest::newRow("LF") << QByteArray("a\nbb\nccc\n") << L{"a", "bb", "ccc"};
    QTest::newRow("mixed") << QByteArray("a\nbb\r\nccc\n") << L{"a", "bb", "ccc"};
    QTest::newRow("last line without line end") << QByteArray("a\r\nbb") << L{"a", "bb"};
    QTest::newRow("CR LF alone is an empty line") << QByteArray("a\r\n\r\nb\r\n") << L{"a", "", "b"};
    QTest::newRow("only CR LF") << QByteArray("\r\n") << L{""};
    QTest::newRow("CR inside a line is text") << QByteArray("a\rb\r\n") << L{"a\rb"};
    QTest::newRow("only the last CR belongs to the line end") << QByteArray("a\r\r\n") << L{"a\r"};
    QTest::newRow("blanks are not empty") << QByteArray("  \r\n") << L{"  "};
    // The length is given because the literal holds NUL bytes, at the first of which the
    // constructor would otherwise stop. The seven bytes are a, NUL, b, CR, LF, NUL, LF, so the
    // second line is a single NUL and is not empty.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0\n", 7) << L{QByteArray("a\0b", 3), QByteArray(1, '\0')};
    QTest::newRow("empty file") << QByteArray() << L{};
    // Byte 1A ends the file only as its very last byte. It is then dropped and makes no line of
    // its own, as the next rows show; anywhere else it is kept as text.
    QTest::newRow("Ctrl-Z at the very end ends the file") << QByteArray("a\r\nbb\r\n\x1A") << L{"a", "bb"};
    QTest::newRow("Ctrl-Z right after the last line") << QByteArray("a\r\nbb\x1A") << L{"a", "bb"};
    QTest::newRow("only Ctrl-Z") << QByteArray("\x1A") << L{};
    QTest::newRow("Ctrl-Z elsewhere is text") << QByteArray("a\x1A\r\n\x1A b\r\n") << L{"a\x1A", "\x1A b"};
    QTest::newRow("Ctrl-Z before the last line end is text") << QByteArray("a\x1A\r\n") << L{"a\x1A"};
    QTest::newRow("of two Ctrl-Z at the end, only the last ends the file")
        << QByteArray("a\r\nbb\r\n\x1A\x1A") << L{"a", "bb", "\x1A"};
}

// The lines the import itself reads, in pieces by offset, from a file on the
// disk and from the same bytes in memory.
void tst_calllist::lineEndsOfTheImportReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes);
    for (bool inMemory : {false, true}) {
        // Pieces of one and three bytes put the border between CR and LF, or inside a line, where
        // a reader working by pieces has to join them again. With 65536 bytes each of these files
        // fits in one piece. All sizes must give the same lines.
        for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(64) << 10}) {
            CallListSource source;
            if (inMemory)
                source.OpenBuffer(bytes);
            else
                source.Open(path);
            CallLineCursor cursor(source, 0, piece);
            QList<QByteArray> got;
            QByteArrayView line;
            while (cursor.Next(line))
                got << line.toByteArray();
            QCOMPARE(got, lines);
        }
    }
}

void tst_calllist::readingPastTheEndFails()
{
    QTemporaryDir dir;
    CallListFile file(writeFile(dir, "a\r\nb"));
    QCOMPARE(file.ReadLine(), QByteArrayView("a"));
    QVERIFY(!file.AtEnd());
    QCOMPARE(file.ReadLine(), QByteArrayView("b"));
    // The last line has no line end, yet the end is reported as soon as it is read; the reading
    // loops rely on this to stop in time.
    QVERIFY(file.AtEnd());
    QVERIFY_THROWS_EXCEPTION(VbError, file.ReadLine());

    // Close is tested after the end was reached, so this shows that the failure stays an error of
    // the same type, not that unread lines are dropped.
    file.Close();
    QVERIFY_THROWS_EXCEPTION(VbError, file.ReadLine()); // a closed file reads nothing
}

void tst_calllist::pathsThatAreNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("no-such-file.txt");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("empty path") << QString();
    QTest::newRow("named pipe") << QStringLiteral("pipe.TXT");
    QTest::newRow("link to a named pipe") << QStringLiteral("link to pipe.TXT");
    QTest::newRow("link to a folder") << QStringLiteral("link to folder.TXT");
    QTest::newRow("character device") << QStringLiteral("/dev/null");
    QTest::newRow("larger than the limit") << QStringLiteral("huge.TXT");
}

void tst_calllist::pathsThatAreNoFile()
{
    QF_SKIP_ON_WINDOWS("makes named pipes, symbolic links and devices");
    QFETCH(QString, name);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    // The pipe has no writer, so an ordinary blocking open for reading would wait here without
    // end. Every row makes it, which lets the last check hold for every row.
    NamedPipe pipe(dir.filePath(QStringLiteral("pipe.TXT")));
    QVERIFY(pipe.made());
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe.TXT")), dir.filePath(QStringLiteral("link to pipe.TXT"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("link to folder.TXT"))));
    if (name == QLatin1String("huge.TXT")) {
        // Sparse: it takes no room on the disk.
        QFile huge(dir.filePath(name));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that must be refused.
        QVERIFY(huge.resize(CallListFile::MaxBytes + 1));
    }
    // An empty name stays empty, since filePath would turn it into the folder's own path, and the
    // device's absolute path is used as it stands.
    const QString path = name.isEmpty() ? QString() : name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name);
    // The braces are needed: with round ones, the macro's statement would declare a variable
    // called `path` instead of building a file from it.
    QVERIFY_THROWS_EXCEPTION(VbError, CallListFile{path});

    // The same refusal through Open on an existing object, which must be left closed rather than
    // half open.
    CallListFile file;
    QVERIFY_THROWS_EXCEPTION(VbError, file.Open(path));
    QVERIFY(!file.IsOpen());
    // Nothing waited for a writer.
    QVERIFY(!pipe.openedForReading());
}

void tst_calllist::regularFileBehindALink()
{
    QF_SKIP_ON_WINDOWS("QFile::link makes a shortcut (.lnk) there, no symbolic link");
    QTemporaryDir dir;
    const QByteArray text = "h1\r\nh2\r\nh3\r\n\r\n";
    QFile f(dir.filePath(QStringLiteral("calls.TXT")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closing writes out what QFile still buffers; the link is read only after that.
    f.close();
    QVERIFY(QFile::link(f.fileName(), dir.filePath(QStringLiteral("link.TXT"))));
    CallListFile file(dir.filePath(QStringLiteral("link.TXT")));
    QCOMPARE(file.Buffer(), text);
}

void tst_calllist::importLines_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("phones"); // of the call lines read; empty = none
    QTest::addColumn<bool>("fails");
    // These files end with the third header line, so callLines throws on its fourth read. The next
    // row has one more, empty line and therefore gives no calls but no failure.
    QTest::newRow("three lines only") << "three_lines_only.txt" << QStringList{} << true;
    QTest::newRow("header, then an empty line") << "header_then_empty_line.txt" << QStringList{} << false;
    QTest::newRow("calls after the empty line are not read") << "calls_after_empty_line.txt"
        << QStringList{"03023125117", "06990009231"} << false;
    QTest::newRow("last call without line end") << "last_call_without_line_end.txt"
        << QStringList{"03023125117", "06990009231"} << false;
    QTest::newRow("LF line ends") << "calls_with_lf_line_ends.txt"
        << QStringList{"03023125117", "06990009231", "01713920042"} << false;
    QTest::newRow("Ctrl-Z after the last call") << "calls_ending_in_ctrl_z.txt"
        << QStringList{"03023125117", "06990009231"} << false;
    // Only a line without any byte ends the calls. Blanks are not trimmed before that test, so
    // this line counts as a call with an empty phone number, and the one after it is still read.
    QTest::newRow("a line of blanks is a call") << "blank_call_line.txt"
        << QStringList{"03023125117", "", "06990009231"} << false;
}

void tst_calllist::importLines()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, phones);
    QFETCH(bool, fails);
    const QString path = QStringLiteral(QF_TEST_DATA "/") + fixture;
    if (fails) {
        // The throw comes from inside callLines, so there is no list to compare and the test ends
        // here.
        QVERIFY_THROWS_EXCEPTION(VbError, callLines(path));
        return;
    }
    QStringList got;
    for (const QByteArray &line : callLines(path)) {
        QVERIFY(!line.endsWith('\r'));
        got << CallFieldText(line, CallField::Phone);
    }
    QCOMPARE(got, phones);
}

void tst_calllist::garbageNeverCrashes()
{
    QTemporaryDir dir;
    QRandomGenerator rng(1252);
    // Random bytes with a line end now and then, and a line of three megabytes.
    QByteArray bytes(1 << 20, '\0');
    for (char &c : bytes)
        c = char(rng.bounded(256));
    // Neither run holds a line end, so they join into one line of at least 6 MiB, which starts
    // with whatever follows the last LF of the random part. The final byte is NUL, so no Ctrl-Z is
    // dropped at the end.
    bytes += QByteArray(3 << 20, 'x') + QByteArray(3 << 20, '\0');
    const QString path = writeFile(dir, bytes);

    CallListFile file(path);
    qsizetype total = 0;
    int lines = 0;
    QByteArray longest;
    while (!file.AtEnd()) {
        const QByteArrayView line = file.ReadLine();
        total += line.size();
        ++lines;
        const CallLine c = CutCallLine(line);
        Q_UNUSED(c);
        for (CallField f : {CallField::Phone, CallField::Cost})
            CallFieldText(line, f);
        // Random text seldom is a duration, so VbError is a proper answer here. Only that type is
        // caught: another exception would end the test as failed.
        try {
            CallMinutes(c.Duration);
        } catch (const VbError &) {
        }
        if (line.size() > longest.size())
            longest = line.toByteArray();
    }
    QVERIFY(lines > 1);
    // Line ends are not part of the lines, so the sum can only be smaller than the file or equal
    // to it. A larger sum would mean that bytes were read twice.
    QVERIFY(total <= bytes.size());
    QVERIFY(longest.size() >= 6 << 20);
    QCOMPARE(file.Buffer(), bytes);
}

void tst_calllist::callMinutes_data()
{
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<int>("minutes");
    // Seconds are the two characters before the last three, and more than 0 of them add one
    // minute. A capital S among the first four characters makes the minutes 0: "Sek 30,00" gives 0
    // + 1, and "12 S:30,00" gives 1 and not 13.
    QTest::newRow("S, seconds 00") << QByteArray("Sek 00,00") << 0;
    QTest::newRow("S, seconds 30") << QByteArray("Sek 30,00") << 1;
    QTest::newRow("S in the fourth place") << QByteArray("12 S:30,00") << 1;
    QTest::newRow("S after the fourth place") << QByteArray("12:00,0S") << 12;
    QTest::newRow("lower-case s is no S") << QByteArray("12s:01,00") << 13;
    QTest::newRow("12, seconds 01") << QByteArray("12:01,00") << 13;
    QTest::newRow("12, seconds 00") << QByteArray("12:00,00") << 12;
    QTest::newRow("12, seconds 59") << QByteArray("12:59,99") << 13;
    // The hundredths are not looked at: 12:00,99 stays 12, while 12:01,00 is already 13.
    QTest::newRow("hundredths alone add nothing") << QByteArray("12:00,99") << 12;
    QTest::newRow("nothing") << QByteArray("00:00,00") << 0;
    QTest::newRow("a started minute") << QByteArray("00:01,00") << 1;
    QTest::newRow("99 and some") << QByteArray("99:59,99") << 100;
    QTest::newRow("123 minutes, seconds 00") << QByteArray("123:00,00") << 123;
    QTest::newRow("123 minutes, seconds 01") << QByteArray("123:01,00") << 124;
    QTest::newRow("four-digit minutes") << QByteArray("1440:00,00") << 1440;
    QTest::newRow("one-digit minutes padded with a blank") << QByteArray("5 :30,00") << 6;
    QTest::newRow("shortest text") << QByteArray("07,00") << 8; // seconds "07", minutes "07"
    QTest::newRow("negative seconds add nothing") << QByteArray("12:-1,00") << 12;
}

void tst_calllist::callMinutes()
{
    QFETCH(QByteArray, duration);
    QFETCH(int, minutes);
    QCOMPARE(int(CallMinutes(QByteArrayView(duration))), minutes);
    // The text overload must give the same answer as the byte overload; Decode1252 turns the row's
    // bytes into that text.
    QCOMPARE(int(CallMinutes(Decode1252(duration))), minutes);
}

void tst_calllist::callMinutesFails_data()
{
    QTest::addColumn<QByteArray>("duration");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("four characters") << QByteArray("1:00");
    QTest::newRow("seconds no number") << QByteArray("12:ab,00");
    QTest::newRow("minutes no number") << QByteArray("xx:01,00");
    QTest::newRow("lower-case s reaches the number") << QByteArray("sek 30,00");
    // The minutes are not simply what stands before the colon: "5:01,00" fails, while "5 :30,00"
    // with its padding blank gives 6.
    QTest::newRow("one digit then a colon") << QByteArray("5:01,00");
    QTest::newRow("Windows-1252 letter") << QByteArray("\xe4\xe4:01,00");
}

void tst_calllist::callMinutesFails()
{
    QFETCH(QByteArray, duration);
    QVERIFY_THROWS_EXCEPTION(VbError, CallMinutes(QByteArrayView(duration)));
    QVERIFY_THROWS_EXCEPTION(VbError, CallMinutes(Decode1252(duration)));
}

void tst_calllist::callMinutesBothWaysAgree()
{
    // The byte overload has a shortcut for the common form; it must never
    // answer otherwise than the general path that the text overload takes.
    QRandomGenerator rng(84);
    const char alphabet[] = {'0', '1', '5', '9', ':', ',', ' ', 'S', 's', '-', 'x'};
    for (int round = 0; round < 20000; ++round) {
        QByteArray d(int(rng.bounded(11)), ' ');
        for (char &c : d)
            c = alphabet[rng.bounded(int(sizeof alphabet))];
        // Even rounds keep the wholly random text of 0 to 10 characters. Odd ones build two
        // digits, a colon, two digits and a comma, then add up to three random characters, so that
        // texts such as "07:05,1x" come close to the common form without always meeting it.
        if (round % 2) // half of them in the common form, with a stray character or two
            d = QByteArray::number(rng.bounded(100)).rightJustified(2, '0') + ':'
                + QByteArray::number(rng.bounded(60)).rightJustified(2, '0') + ',' + d.left(3);
        // The number marks a conversion that threw. If both overloads throw, both marks stay and
        // are equal; if only one does, the comparison fails, so agreement on errors is tested
        // along with agreement on results.
        int viaBytes = -100000;
        int viaText = -100000;
        try {
            viaBytes = CallMinutes(QByteArrayView(d));
        } catch (const VbError &) {
        }
        try {
            viaText = CallMinutes(Decode1252(d));
        } catch (const VbError &) {
        }
        QVERIFY2(viaBytes == viaText, d.constData());
    }
}

void tst_calllist::exampleFile()
{
    // The shipped example reads as thirty calls of October 2004 whose durations all convert.
    const QString path = QfTest::ExampleFile();
    const QList<QByteArray> calls = callLines(path);
    QCOMPARE(calls.size(), 30);
    int minutes = 0;
    for (const QByteArray &line : calls) {
        // The cut fields are views into `line`, which lives for this round of the loop, so they
        // are used within it and not kept.
        const CallLine c = CutCallLine(line);
        QVERIFY(c.Date.endsWith(".10.04"));
        QVERIFY(!c.Phone.isEmpty());
        minutes += CallMinutes(c.Duration);
    }
    QVERIFY(minutes > 0);
    QVERIFY(CallFieldText(calls.first(), CallField::Cost).endsWith(QStringLiteral(" €")));
}

// The class is declared in a .cpp file, so its moc file has to be included here, after the class
// is complete.
QF_TEST_MAIN(tst_calllist)
#include "tst_calllist.moc"
