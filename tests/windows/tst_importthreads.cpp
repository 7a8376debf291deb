// The import read on several threads gives what a reading line by line in file
// order gives: the same rows, texts, colours, rules, sum, failure, Zeile and
// period, for generated call lists with bad lines anywhere; and a file cut
// short while it is read neither crashes nor leaves anything but whole lines.

#include "qftest.h"
#include "support/calllines.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/callread.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <random>

namespace {

using QfTest::kHeader;

QByteArray callLine(int entry, const QByteArray &phone, const QByteArray &date, const QByteArray &units,
                    const QByteArray &duration, const QByteArray &time, const QByteArray &cost)
{
    QByteArray line(112, ' ');
    auto put = [&line](int start, const QByteArray &text) { line.replace(start - 1, text.size(), text); };
    put(1, QByteArray::number(entry).rightJustified(11));
    put(13, phone);
    put(45, date);
    put(59, time);
    put(76, units.rightJustified(5));
    put(84, duration);
    put(105, cost.rightJustified(8));
    return line;
}

// The options of one comparison, as the options window is given them.
struct Rules
{
    int shorter = 0, begin = 0, noUnits = 0, outside = 0;
    QString shorterText = QStringLiteral("3");
    QStringList prefixes;
};

// A call list with a few of every kind of line a file may hold, bad ones
// among them: a bad date, bad units, a short or unreadable duration, minutes
// that take the 16-bit sum out of range either way, an empty line, Ctrl-Z,
// LF line ends, short and long lines.
QByteArray generate(std::mt19937 &r, int lines, int faultRate, bool belowZero = false)
{
    const bool clean = faultRate < 0;
    auto pick = [&r](int n) { return int(r() % unsigned(n)); };
    QByteArray out = kHeader;
    const char *phones[] = {"03023125117", "0190123456", "22", "11833", "0900555", "", "0171234567", "0043123"};
    for (int i = 1; i <= lines; ++i) {
        QByteArray date = QByteArray::number(1 + pick(28)).rightJustified(2, '0') + "."
                          + QByteArray::number(9 + pick(3)).rightJustified(2, '0') + ".04";
        QByteArray units = QByteArray::number(pick(4));
        const int big = pick(10) == 0 ? 99 : pick(60);
        QByteArray duration = QByteArray::number(big).rightJustified(2, '0') + ":"
                              + QByteArray::number(pick(60)).rightJustified(2, '0') + ",00";
        if (!clean && pick(25) == 0)
            duration = "-" + QByteArray::number(pick(90)) + ":01,00"; // minutes below zero
        if (!clean && pick(40) == 0)
            duration = "9999:01,00"; // four digits count whole: a few of them leave the 16-bit range
        if (belowZero)
            duration = "-9:01,00"; // -8 minutes: some thousands leave the range below
        QByteArray line;
        const int fault = !clean && pick(1000) < faultRate ? pick(12) : -1;
        switch (fault) {
        case 0: date = "32.13.04"; break;
        case 1: date = ""; break;
        case 2: units = "x"; break;
        case 3: units = ""; break;
        case 4: duration = "1:2"; break;
        case 5: duration = "ab:01,00"; break;
        default: break;
        }
        line = callLine(i, phones[pick(8)], date, units, duration, "12:00:00", "0,06 \x80");
        switch (fault) {
        case 6: line.clear(); break;                      // the calls end here
        case 7: line = line.left(50 + pick(40)); break;   // cut inside a field
        case 8: line += QByteArray(200 + pick(300), 'z'); break; // a long line
        case 9: line[pick(100)] = '\x1a'; break;          // Ctrl-Z inside a line
        case 10: line = QByteArray(pick(30), ' '); break; // blanks only
        default: break;
        }
        out += line;
        if (i < lines || pick(3) != 0)
            out += (fault == 11 || pick(20) == 0) ? "\n" : "\r\n";
    }
    if (!clean && pick(15) == 0)
        out += "\x1a";
    return out;
}

// What the import leaves, read back from the program.
struct Outcome
{
    bool failed = false;
    QByteArray zeile;
    QDate von, bis;
    qint16 sum = 0;
    QList<QList<QByteArray>> rows; // every cell of every row, in list order
    QList<bool> grey;
    QList<quint8> rules;

    bool operator==(const Outcome &o) const
    {
        return failed == o.failed && zeile == o.zeile && von == o.von && bis == o.bis && sum == o.sum
               && rows == o.rows && grey == o.grey && rules == o.rules;
    }
};

QByteArray describe(const Outcome &o)
{
    QByteArray d = "failed=" + QByteArray::number(o.failed) + " zeile=[" + o.zeile.left(60) + "] von="
                   + o.von.toString().toLatin1() + " bis=" + o.bis.toString().toLatin1() + " sum="
                   + QByteArray::number(o.sum) + " rows=" + QByteArray::number(o.rows.size());
    return d;
}

// The rows as the list holds them.
void readList(frmMain &main, Outcome &o)
{
    if (!main.DatenExists())
        return;
    ListView *list = main.Daten()->lvwGespr;
    const QColor grey = QBColor(7);
    for (int i = 1; i <= list->Count(); ++i) {
        QList<QByteArray> cells;
        for (int j = 0; j <= 6; ++j)
            cells << list->SubItemBytes(i, j);
        o.rows << cells;
        o.grey << (list->ForeColor(i, 0) == grey);
        o.rules << list->RowTag(i);
    }
}

// The import as a reading line by line in file order does it: the rows, the
// automatic period at the first call, the rules for each line as it is read,
// then the sum over every row that is not grey, the new rows first.
Outcome sequential(const QByteArray &file, const Rules &rules, bool automatic, const Outcome &before)
{
    Outcome o;
    o.zeile = before.zeile;
    o.von = before.von;
    o.bis = before.bis;
    QList<QList<QByteArray>> rows;
    QList<bool> grey;
    QList<quint8> masks;
    std::vector<QByteArray> prefixes;
    for (const QString &p : rules.prefixes)
        prefixes.push_back(p.toLatin1());
    try {
        CallListFile f;
        f.OpenBuffer(file);
        for (int h = 0; h < 3; ++h)
            f.ReadLine();
        for (;;) {
            const QByteArrayView line = f.ReadLine();
            o.zeile = line.toByteArray();
            if (line.isEmpty())
                break;
            const CallLine c = CutCallLine(line);
            rows << QList<QByteArray>{c.Entry.toByteArray(), c.Phone.toByteArray(), c.Date.toByteArray(),
                                      c.Time.toByteArray(),  c.Units.toByteArray(), c.Duration.toByteArray(),
                                      c.Cost.toByteArray()};
            if (automatic) {
                o.von = TextToDate(c.Date);
                o.bis = AddDays(AddMonths(o.von, 1), -1);
                automatic = false;
            }
            IgnoreOptions opt;
            opt.shorter = rules.shorter == 1;
            if (opt.shorter)
                opt.shorterDigits = TextToInt16(rules.shorterText);
            opt.begin = rules.begin == 1;
            opt.prefixes = &prefixes;
            opt.noUnits = rules.noUnits == 1;
            opt.outside = rules.outside == 1;
            opt.von = o.von;
            opt.bis = o.bis;
            const quint8 m = IgnoreCallLineRules(line, line, opt);
            grey << (m != 0);
            masks << m;
            if (f.AtEnd())
                break;
        }
        rows += before.rows;
        grey += before.grey;
        masks += before.rules;
        for (int i = 0; i < rows.size(); ++i) {
            if (!grey[i])
                o.sum = AddInt16(o.sum, CallMinutes(QByteArrayView(rows[i][5])));
        }
    } catch (const VbError &) {
        o.failed = true;
        return o;
    }
    o.rows = rows;
    o.grey = grey;
    o.rules = masks;
    return o;
}

void setRules(frmMain &main, const Rules &r)
{
    frmOptions *o = main.Options();
    o->chkShorter->SetValue(r.shorter);
    o->txtShorter->setText(r.shorterText);
    o->chkBegin->SetValue(r.begin);
    o->chkNoEinh->SetValue(r.noUnits);
    o->chkOutside->SetValue(r.outside);
    o->lstIgnore->clear();
    o->lstIgnore->addItems(r.prefixes);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    return QfTest::WriteTestFile(dir.filePath(name), content);
}

} // namespace

class tst_importthreads : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threadsGiveTheSequentialResult();
    void fileCutShortWhileRead_data();
    void fileCutShortWhileRead();
    void partsMeetInsideLines_data();
    void partsMeetInsideLines();
    void threadCountFollowsSize();
    void readingLeftUnfinished_stopsItsThreads();
    void everyReadingsThreadsStartAndEnd();

private:
    QString m_file;
    int m_failures = 0;
    QTemporaryDir *m_dir = nullptr;
};

void tst_importthreads::init()
{
    QfTest::ClearSettingsStore();
    m_dir = new QTemporaryDir;
    m_failures = 0;
    CommonDialog::SetResponder([this](const CommonDialog &) { return m_file; });
    SetMsgBoxResponder([this](const QString &, int style, const QString &) {
        if (style == 16)
            ++m_failures;
        return int(vbOK);
    });
    SetTodayForTesting(QDate(2004, 10, 15));
}

void tst_importthreads::cleanup()
{
    SetCallReadThreadsForTesting(0);
    CallListSource::SetReadHookForTesting({});
    SetTodayForTesting(QDate());
    CommonDialog::SetResponder({});
    SetMsgBoxResponder({});
    delete m_dir;
}

// Many generated files, each imported with 1 to 8 threads (so parts of a few
// bytes too) and compared with the reading in file order: alone, and ahead of
// the rows of an earlier import, whose minutes count after the new ones.
void tst_importthreads::threadsGiveTheSequentialResult()
{
    std::mt19937 r(20041001);
    // Earlier rows, their minutes near the top of the 16-bit range or not, so
    // that the sum sometimes leaves it among them.
    const QByteArray earlierSmall = generate(r, 40, -1);
    QByteArray earlierBig = earlierSmall;
    for (int i = 0; i < 3; ++i)
        earlierBig += callLine(100 + i, "03023125117", "01.10.04", "1", "9999:01,00", "12:00:00", "0,06") + "\r\n";
    int compared = 0, failed = 0;
    for (int round = 0; round < 120; ++round) {
        // Now and then thousands of calls of minutes below zero, enough to leave
        // the 16-bit range downwards somewhere.
        const bool belowZero = round % 10 == 7;
        const int lines = belowZero ? 3900 + int(r() % 500) : int(r() % 300);
        const QByteArray file = generate(r, lines, round % 3 == 0 ? 0 : int(r() % 12), belowZero);
        Rules rules;
        rules.shorter = int(r() % 3);
        rules.shorterText = r() % 10 == 0 ? QStringLiteral("x") : QString::number(r() % 12);
        rules.begin = int(r() % 3);
        rules.prefixes = r() % 2 ? QStringList{QStringLiteral("0190"), QStringLiteral("0900")} : QStringList{};
        rules.noUnits = int(r() % 3);
        rules.outside = int(r() % 3);
        const bool withEarlier = r() % 2;
        const bool automatic = !withEarlier || r() % 2;
        m_file = writeFile(*m_dir, QStringLiteral("c%1.TXT").arg(round), file);
        const QString earlierFile =
            writeFile(*m_dir, QStringLiteral("e%1.TXT").arg(round), r() % 2 ? earlierBig : earlierSmall);

        Outcome expected;
        for (const int threads : {1, 2, 3, 5, 8}) {
            SetCallReadThreadsForTesting(threads);
            frmMain main;
            main.Zeile = "vorher";
            Outcome before;
            if (withEarlier) {
                m_failures = 0;
                setRules(main, Rules{});
                const QString file = m_file;
                m_file = earlierFile;
                main.Quick = vbTrue;
                main.mnuImportTxt_Click();
                m_file = file;
                QCOMPARE(m_failures, 0);
                main.Von = QDate(2004, 10, 1);
                main.Bis = QDate(2004, 10, 31);
                readList(main, before);
            }
            before.zeile = main.Zeile;
            before.von = withEarlier ? main.Von : main.Neu()->mvwVon->Value();
            before.bis = withEarlier ? main.Bis : main.Neu()->mvwBis->Value();
            setRules(main, rules);
            if (threads == 1)
                expected = sequential(file, rules, automatic, before);

            m_failures = 0;
            if (automatic)
                main.Quick = vbTrue;
            main.mnuImportTxt_Click();
            Outcome got;
            got.failed = m_failures > 0;
            got.zeile = main.Zeile;
            got.von = main.Von;
            got.bis = main.Bis;
            got.sum = main.ZeitSumme;
            if (!got.failed) {
                readList(main, got);
                QSet<QString> keys;
                for (int i = 1; i <= main.Daten()->lvwGespr->Count(); ++i)
                    keys.insert(main.Daten()->lvwGespr->Key(i));
                QCOMPARE(keys.size(), got.rows.size());
                QCOMPARE(main.Daten()->lblSumme->text(), QString::number(got.sum) + QStringLiteral(" Minuten"));
            } else {
                QVERIFY(!main.DatenExists()); // nothing of a failed import stays
            }
            if (!(got == expected))
                qWarning("round %d, %d threads:\n  got      %s\n  expected %s", round, threads,
                         describe(got).constData(), describe(expected).constData());
            QVERIFY(got == expected);
            ++compared;
            failed += got.failed ? 1 : 0;
        }
    }
    // Both kinds of ending were met often enough to mean something.
    QVERIFY(failed > 50);
    QVERIFY(compared - failed > 50);
}

void tst_importthreads::fileCutShortWhileRead_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("cutAt"); // calls kept whole before the cut
    QTest::newRow("one thread, cut in the middle") << 1 << 20000;
    QTest::newRow("four threads, cut in the middle") << 4 << 20000;
    QTest::newRow("four threads, cut inside a line") << 4 << -15000;
    QTest::newRow("eight threads, cut to the header") << 8 << 0;
}

// The file is cut short by another program between two reads: no crash, and the
// rows are the calls of the file up to some line, each whole or (where the cut
// ran through it) the line as far as it reached; never a hole, never a cell
// changed after it was read.
void tst_importthreads::fileCutShortWhileRead()
{
    QFETCH(int, threads);
    QFETCH(int, cutAt);
    QByteArray file = kHeader;
    const int calls = 60000;
    QList<QByteArray> lines;
    for (int i = 1; i <= calls; ++i) {
        lines << callLine(i, "03023125117", "01.10.04", "1", "01:00,00", "12:00:00", "0,06 \x80");
        file += lines.back() + "\r\n";
    }
    m_file = writeFile(*m_dir, QStringLiteral("cut.TXT"), file);
    const qint64 cut = kHeader.size() + qint64(std::abs(cutAt)) * 114 + (cutAt < 0 ? 50 : 0);
    SetCallReadThreadsForTesting(threads);
    std::atomic<int> reads{0};
    const QString path = m_file;
    CallListSource::SetReadHookForTesting([&reads, path, cut](qint64) {
        // After the header and the first piece have been read, the file shrinks.
        if (reads.fetch_add(1) == 2)
            QFile::resize(path, cut);
    });

    frmMain main;
    main.Quick = vbTrue;
    main.mnuImportTxt_Click();
    CallListSource::SetReadHookForTesting({});
    QVERIFY(QFileInfo(path).size() == cut);
    if (m_failures > 0) {
        // A line cut inside its fields may fail to convert; then nothing stays.
        QVERIFY(!main.DatenExists());
        return;
    }
    ListView *list = main.Daten()->lvwGespr;
    QVERIFY(list->Count() >= 1);
    QVERIFY(list->Count() <= calls);
    for (int i = 1; i <= list->Count(); ++i) {
        const CallLine c = CutCallLine(lines[i - 1]);
        QCOMPARE(list->SubItemBytes(i, 0), c.Entry.toByteArray());
        if (i < list->Count()) {
            QCOMPARE(list->SubItemBytes(i, 5), c.Duration.toByteArray());
            QCOMPARE(list->SubItemBytes(i, 6), c.Cost.toByteArray());
        }
    }
    QCOMPARE(main.ZeitSumme, qint16(list->Count()));
}

void tst_importthreads::partsMeetInsideLines_data()
{
    QTest::addColumn<QByteArray>("calls");
    const QByteArray a = callLine(1, "03023125117", "01.10.04", "1", "01:00,00", "12:00:00", "0,06");
    const QByteArray b = callLine(2, "0190123", "02.10.04", "0", "02:00,00", "12:00:00", "0,06");
    QTest::newRow("CR LF") << (a + "\r\n" + b + "\r\n" + a + "\r\n");
    QTest::newRow("LF, no end") << (a + "\n" + b + "\n" + a);
    QTest::newRow("CR alone is text") << (a + "\r" + b + "\r\n" + a + "\r\n");
    QTest::newRow("empty line then calls") << (a + "\r\n\r\n" + b + "\r\n");
    QTest::newRow("one long line") << (a + QByteArray(5000, 'y') + "\r\n" + b + "\r\n");
}

// Every split of the calls into parts, down to one byte a part: each line is
// read by exactly one part, whole.
void tst_importthreads::partsMeetInsideLines()
{
    QFETCH(QByteArray, calls);
    const QByteArray file = kHeader + calls;
    const QString path = writeFile(*m_dir, QStringLiteral("parts.TXT"), file);
    CallListSource source;
    source.Open(path);
    IgnoreOptions none;
    CallReadSetup setup;
    setup.rules = none;
    setup.grey = QBColor(7);
    QByteArray expectedLast;
    int expectedRows = -1;
    for (const int threads : {1, 2, 3, 4, 7, 16, 64, int(calls.size())}) {
        SetCallReadThreadsForTesting(threads);
        const CallRead read = ReadCalls(source, kHeader.size(), setup);
        QVERIFY(!read.failed);
        if (expectedRows < 0) {
            expectedRows = read.rows;
            expectedLast = read.lastLine;
        }
        QCOMPARE(read.rows, expectedRows);
        QCOMPARE(read.lastLine, expectedLast);
        QSet<qint64> keys;
        int rows = 0;
        for (const CallReadPart &p : read.parts)
            rows += p.rows;
        QCOMPARE(rows, expectedRows);
    }
    QVERIFY(expectedRows >= 1);
}

void tst_importthreads::threadCountFollowsSize()
{
    QCOMPARE(CallReadThreads(1000), 1);
    QCOMPARE(CallReadThreads(qint64(3) << 20), 1);
    QVERIFY(CallReadThreads(qint64(114) << 20) >= std::min(2, QThread::idealThreadCount()));
    QVERIFY(CallReadThreads(qint64(114) << 20) <= std::max(1, QThread::idealThreadCount()));
}

// A reading gone before its end (the window being built failed meanwhile)
// stops its threads before it goes: no read after that, and the file can be
// read again whole.
void tst_importthreads::readingLeftUnfinished_stopsItsThreads()
{
    QByteArray calls;
    for (int i = 1; i <= 20000; ++i)
        calls += callLine(i, "03023125117", "01.10.04", "1", "01:00,00", "12:00:00", "0,06") + "\r\n";
    const QString path = writeFile(*m_dir, QStringLiteral("unfinished.TXT"), kHeader + calls);
    CallListSource source;
    source.Open(path);
    CallReadSetup setup;
    setup.rules = IgnoreOptions();
    setup.grey = QBColor(7);
    SetCallReadThreadsForTesting(8);
    std::atomic<bool> gone{false};
    std::atomic<int> readsAfter{0};
    CallListSource::SetReadHookForTesting([&](qint64) {
        if (gone)
            ++readsAfter;
    });
    for (int round = 0; round < 5; ++round) {
        {
            CallReading reading(source, kHeader.size(), setup);
        }
        gone = true;
        QThread::msleep(5);
        QCOMPARE(readsAfter.load(), 0);
        gone = false;
    }
    CallListSource::SetReadHookForTesting({});
    CallReading reading(source, kHeader.size(), setup);
    const CallRead read = reading.Finish();
    QVERIFY(!read.failed);
    QCOMPARE(read.rows, 20000);
}

// The threads of a reading wait until all of them are made, then read: each
// of many readings, of many threads each, ends with every thread joined, the
// one made last as well as the first (a wake-up lost between a thread's look
// at the start signal and its wait would hold the reading for ever).
void tst_importthreads::everyReadingsThreadsStartAndEnd()
{
    const QByteArray calls = callLine(1, "03023125117", "01.10.04", "1", "01:00,00", "12:00:00", "0,06") + "\r\n"
                           + callLine(2, "0190123", "02.10.04", "0", "02:00,00", "12:00:00", "0,06") + "\r\n";
    CallListSource source;
    source.OpenBuffer(kHeader + calls);
    CallReadSetup setup;
    setup.rules = IgnoreOptions();
    setup.grey = QBColor(7);
    for (const int threads : {2, 3, 16}) {
        SetCallReadThreadsForTesting(threads);
        for (int round = 0; round < 300; ++round) {
            const CallRead read = ReadCalls(source, kHeader.size(), setup);
            QVERIFY(!read.failed);
            QCOMPARE(read.rows, 2);
        }
    }
}

QF_TEST_MAIN(tst_importthreads)
#include "tst_importthreads.moc"
