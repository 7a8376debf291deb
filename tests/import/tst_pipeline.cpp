// The import of a call list without any window: what ImportCallList reads,
// sums and refuses, from call lists in memory and a list of earlier rows.

#include "qftest.h"
#include "support/calllines.h"

#include "import/pipeline.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <QDate>

namespace {

const QByteArray kHeader = "Gesprächsliste\r\nPhoneMaster\r\n\r\n";

// A call of the given units and duration on the given day.
QByteArray call(int entry, const QByteArray &date, const QByteArray &units, const QByteArray &duration)
{
    // Entry and units are set to the right of their fields, 11 and 5 characters wide. The CR LF at
    // the end lets calls be strung together with + to make a file.
    return QfTest::CallLine({QByteArray::number(entry).rightJustified(11), "03023125117", date, "12:00:00",
                             units.rightJustified(5), duration, "0,06"})
           + "\r\n";
}

// A call of exactly m minutes with one unit: 3 becomes "03:00,00". Its day lies in January 2004,
// the period that most tests here set.
QByteArray minutes(int entry, int m)
{
    return call(entry, "15.01.04", "1", QByteArray::number(m).rightJustified(2, '0') + ":00,00");
}

// A list holding earlier rows of the given durations; a duration starting with
// '-' is of a grey row, which no total counts.
struct EarlierList
{
    ListView list;

    explicit EarlierList(const QList<QByteArray> &durations)
    {
        // The columns come first, one for each of the seven cells that a row brings.
        for (int c = 0; c < 7; ++c)
            list.AddColumn(QString::number(c), QString::number(c), 600);
        if (durations.isEmpty())
            return;
        ListBatch batch;
        const QColor grey = QBColor(7);
        // Each row gets a key of its own, counted up from a number far from the 500 that the key
        // hook gives to new rows.
        qint64 key = 1000000;
        for (const QByteArray &d : durations) {
            const bool ignored = d.startsWith('-');
            const QByteArray duration = ignored ? d.mid(1) : d;
            // The cells are views, and `duration` ends with this round of the loop, so the row has
            // to be added by the call that copies.
            const QByteArrayView cells[7] = {"1", "0301", "01.01.04", "12:00:00", "1", duration, "0,06"};
            batch.AddRowCopy(key++, cells, ignored ? 1 : 0, ignored ? &grey : nullptr);
        }
        list.AddBatch(1, batch);
    }
};

// Leaves calls of 0 units out of the totals; they are still imported as rows.
IgnoreOptions noUnitsRule()
{
    IgnoreOptions o;
    o.noUnits = true;
    return o;
}

} // namespace

// Lets the two enums be used as column types in the test data. It has to stand outside the unnamed
// namespace and before the first use.
Q_DECLARE_METATYPE(ImportResult::Outcome)
Q_DECLARE_METATYPE(GivenFault)

class TestPipeline : public QObject
{
    Q_OBJECT

private slots:
    void result_data();
    void result();
    void hooksWhileReading();
    void sameResultOnAnyNumberOfThreads();
};

// Which columns count depends on the outcome. Imported rows are checked for rows, sum, totalsFail
// and lastLine, refused ones for fault and line, and failed ones for the outcome alone; the
// remaining cells of a row are not compared.
void TestPipeline::result_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("earlier");
    QTest::addColumn<bool>("judgeWhole");
    QTest::addColumn<ImportResult::Outcome>("outcome");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("sum");
    QTest::addColumn<bool>("totalsFail");
    QTest::addColumn<GivenFault>("fault");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("lastLine");

    const QList<QByteArray> none;
    const QByteArray sample = minutes(1, 3) + call(2, "16.01.04", "1", "00:30,00") + minutes(3, 10);
    const QByteArray badUnits = minutes(1, 3) + call(2, "16.01.04", "x", "01:00,00") + minutes(3, 10);
    // The sum has 16 bits, with 32767 as its top. Three such calls make 29997 and fit; the fourth
    // would make 39996.
    const QByteArray big = call(1, "15.01.04", "1", "9999:00,00");
    const QByteArray overflow = big + big + big + big;
    // Cuts off the final CR LF, then takes what follows the last LF left. With a single line there
    // is none, lastIndexOf gives -1, and the text is taken from 0.
    const QByteArray lastOf = [](const QByteArray &lines) {
        return lines.left(lines.size() - 2).mid(lines.left(lines.size() - 2).lastIndexOf('\n') + 1);
    }(sample);

    QTest::newRow("sample: 3 + 1 + 10")
        << kHeader + sample << none << false << ImportResult::Imported << 3 << 14 << false << GivenFault::NotWhole
        << 0 << lastOf;
    // The empty line is itself the last line read, so lastLine is set but empty, and the second
    // call is neither a row nor in the sum.
    QTest::newRow("empty line ends the calls")
        << kHeader + minutes(1, 4) + "\r\n" + minutes(2, 5) << none << false << ImportResult::Imported << 1 << 4
        << false << GivenFault::NotWhole << 0 << QByteArray();
    // A list without calls is still a successful import, and the earlier row's 5 minutes make up
    // the whole sum.
    QTest::newRow("header then empty line")
        << kHeader + "\r\n" << QList<QByteArray>{"05:00,00"} << false << ImportResult::Imported << 0 << 5 << false
        << GivenFault::NotWhole << 0 << QByteArray();
    QTest::newRow("ends before the calls")
        << QByteArray("a\r\nb\r\nc\r\n") << none << false << ImportResult::Failed << 0 << 0 << false
        << GivenFault::NotWhole << 0 << QByteArray();
    QTest::newRow("ends before the calls, judged whole")
        << QByteArray("a\r\nb\r\nc\r\n") << none << true << ImportResult::Refused << 0 << 0 << false
        << GivenFault::EndsBeforeCalls << 0 << QByteArray();
    QTest::newRow("failing line at 5")
        << kHeader + badUnits << none << false << ImportResult::Failed << 0 << 0 << false << GivenFault::NotWhole
        << 0 << QByteArray();
    // Judged whole, the same bad units give a refusal that names the line: three header lines and
    // the second call make 5.
    QTest::newRow("failing line at 5, judged whole")
        << kHeader + badUnits << none << true << ImportResult::Refused << 0 << 0 << false << GivenFault::NoCallLine
        << 5 << QByteArray();
    QTest::newRow("16-bit overflow at the fourth call: the sum of three stays")
        << kHeader + overflow << none << false << ImportResult::Imported << 4 << 3 * 9999 << true
        << GivenFault::NotWhole << 0 << big.left(big.size() - 2);
    QTest::newRow("16-bit overflow, judged whole")
        << kHeader + overflow << none << true << ImportResult::Refused << 0 << 0 << false << GivenFault::SumAbove
        << 7 << QByteArray();
    // The row is kept although its duration cannot be converted. Adding up stops there with the 3
    // minutes so far, and totalsFail reports it.
    QTest::newRow("a counted duration that gives no minutes")
        << kHeader + minutes(1, 3) + call(2, "16.01.04", "1", "xx") << none << false << ImportResult::Imported << 2
        << 3 << true << GivenFault::NotWhole << 0 << call(2, "16.01.04", "1", "xx").chopped(2);
    QTest::newRow("earlier rows' sums: new first, grey rows left out")
        << kHeader + sample << QList<QByteArray>{"05:00,00", "-20:00,00", "00:01,00"} << false
        << ImportResult::Imported << 3 << 14 + 5 + 1 << false << GivenFault::NotWhole << 0 << lastOf;
    // New calls are added first: 14, then three earlier rows make 30011, and the fourth would make
    // 40010. The sum stays at 30011. Judged whole, as in the next row, no line of the file is to
    // blame, so the line is 0.
    QTest::newRow("earlier rows take the sum out of range after the new ones")
        << kHeader + sample << QList<QByteArray>{"9999:00,00", "9999:00,00", "9999:00,00", "9999:00,00"} << false
        << ImportResult::Imported << 3 << 14 + 3 * 9999 << true << GivenFault::NotWhole << 0 << lastOf;
    QTest::newRow("earlier rows out of range, judged whole")
        << kHeader + sample << QList<QByteArray>{"9999:00,00", "9999:00,00", "9999:00,00", "9999:00,00"} << true
        << ImportResult::Refused << 0 << 0 << false << GivenFault::PeriodSumAbove << 0 << QByteArray();
}

void TestPipeline::result()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, earlier);
    QFETCH(bool, judgeWhole);
    QFETCH(ImportResult::Outcome, outcome);

    EarlierList list(earlier);
    ImportOptions options;
    options.von = QDate(2004, 1, 1);
    options.bis = QDate(2004, 1, 31);
    options.judgeWhole = judgeWhole;
    // The first member is an empty path and the second the bytes, so the list is read from memory.
    // No rules are set in these options, so every call inside the period counts.
    ImportResult r = ImportCallList({QString(), file}, options, &list.list);

    QCOMPARE(r.outcome, outcome);
    QVERIFY(r.file && r.file->IsOpen()); // until the one who shows it is done
    // Close shuts the file but keeps the object, which is why r.file can still be asked
    // afterwards.
    r.Close();
    QVERIFY(!r.file->IsOpen());
    QCOMPARE(list.list.Count(), int(earlier.size())); // the earlier rows are only read
    if (outcome == ImportResult::Refused) {
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(r.fault, "fault");
        QTEST(int(r.line), "line");
        return;
    }
    if (outcome != ImportResult::Imported)
        return;
    QTEST(r.rows, "rows");
    QCOMPARE(int(r.Batches().size()), int(r.parts.size()));
    QTEST(int(r.sum), "sum");
    QTEST(r.totalsFail, "totalsFail");
    QVERIFY(r.lastLine);
    QTEST(*r.lastLine, "lastLine");
    QVERIFY(!r.periodTaken);
    QCOMPARE(r.von, options.von);
}

void TestPipeline::hooksWhileReading()
{
    // The automatic period from the first call, told to the window while the
    // calls are read; the keys numbered from those the window gives; the rules
    // asked once, and judged against the new period.
    const QByteArray file = kHeader + minutes(1, 3) + call(2, "31.01.04", "0", "05:00,00")
                            + call(3, "14.02.04", "1", "01:00,00") + call(4, "15.02.04", "1", "01:00,00");
    int asked = 0;
    ImportOptions options;
    options.von = QDate(2004, 10, 1);
    options.bis = QDate(2004, 10, 31);
    options.automaticPeriod = true;
    // The counter shows that the rules are asked once for the whole import and not once for each
    // call.
    options.rules = [&asked] {
        ++asked;
        IgnoreOptions o = noUnitsRule();
        o.outside = true;
        return o;
    };
    QList<ImportReading> told;
    qint64 reserved = 0;
    ImportHooks hooks;
    // The hook is told how many keys are wanted and answers with the first of them, so the first
    // new row below has the key "qf500".
    hooks.reserveKeys = [&reserved](qint64 keys) {
        reserved = keys;
        return qint64(500);
    };
    hooks.onReading = [&told](const ImportReading &r) { told << r; };
    EarlierList list({});
    ImportResult r = ImportCallList({QString(), file}, options, &list.list, hooks);

    QCOMPARE(r.outcome, ImportResult::Imported);
    QCOMPARE(asked, 1);
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0].periodTaken);
    QCOMPARE(told[0].von, QDate(2004, 1, 15));
    // The period runs for a month from the first call: 15 January to 14 February. The third call
    // falls on its last day and still counts; the fourth is one day late.
    QCOMPARE(told[0].bis, QDate(2004, 2, 14));
    QCOMPARE(told[0].keys, reserved);
    QCOMPARE(told[0].announcedRows, 0); // too few to announce
    QVERIFY(r.periodTaken);
    QCOMPARE(r.von, QDate(2004, 1, 15));
    QCOMPARE(r.bis, QDate(2004, 2, 14));
    // 3 minutes; the free call and the one after the period are not counted.
    QCOMPARE(r.rows, 4);
    QCOMPARE(int(r.sum), 3 + 1);

    const std::vector<ListBatch *> batches = r.Batches();
    // The import itself leaves the list alone. Its rows come in batches, which the caller adds
    // here, and only then can the rows be counted and their colours checked.
    list.list.AddBatches(1, batches.data(), int(batches.size()));
    QCOMPARE(list.list.Count(), 4);
    QCOMPARE(list.list.Key(1), QStringLiteral("qf500"));
    // Rows count from 1, so 2 is the free call and 4 the one after the period; both are grey
    // because the totals leave them out.
    QCOMPARE(list.list.ForeColor(2), QBColor(7));
    QCOMPARE(list.list.ForeColor(4), QBColor(7));

    // A file without calls tells nothing while reading.
    told.clear();
    asked = 0;
    // Passing no list is allowed and means no earlier rows. The options still ask for an automatic
    // period, but without a first call there is nothing to take it from, so the given one stays.
    r = ImportCallList({QString(), kHeader + "\r\n"}, options, nullptr, hooks);
    QCOMPARE(r.outcome, ImportResult::Imported);
    QCOMPARE(told.size(), 0);
    QCOMPARE(asked, 0);
    QVERIFY(!r.periodTaken);
    QCOMPARE(r.von, options.von);
}

void TestPipeline::sameResultOnAnyNumberOfThreads()
{
    // Enough calls for every thread, some free, and earlier rows to add up.
    QByteArray file = kHeader;
    // Every seventh call is free, and every fifth lasts 1:05, which counts as 2 minutes; the
    // others count as 1.
    for (int i = 1; i <= 3000; ++i)
        file += call(i, "15.01.04", i % 7 ? "1" : "0", i % 5 ? "00:20,00" : "01:05,00");
    QList<QByteArray> earlier;
    for (int i = 0; i < 2000; ++i)
        earlier << (i % 3 ? QByteArray("00:40,00") : QByteArray("-03:00,00"));
    EarlierList list(earlier);
    ImportOptions options;
    options.von = QDate(2004, 1, 1);
    options.bis = QDate(2004, 1, 31);
    options.rules = noUnitsRule;
    // The run with one thread sets the value, and the runs with 2, 3 and 8 threads must repeat it.
    int expected = -1;
    for (int threads : {1, 2, 3, 8}) {
        SetCallReadThreadsForTesting(threads);
        const ImportResult r = ImportCallList({QString(), file}, options, &list.list);
        QCOMPARE(r.outcome, ImportResult::Imported);
        QCOMPARE(r.rows, 3000);
        QVERIFY(!r.totalsFail);
        if (expected < 0)
            expected = r.sum;
        QCOMPARE(int(r.sum), expected);
    }
    // The thread number outlasts the import it was set for, so the test ends with 0 instead of
    // leaving 8 in force for what runs next.
    SetCallReadThreadsForTesting(0);
    // 3000 calls of one minute or two, the free ones left out; 1333 earlier rows of one.
    int sum = 0;
    for (int i = 1; i <= 3000; ++i)
        sum += i % 7 ? (i % 5 ? 1 : 2) : 0;
    // Agreement between the runs would not show a sum that is wrong in all of them, so it is also
    // worked out here: 3087 for the calls and 1333 for the earlier rows make 4420.
    QCOMPARE(expected, sum + 1333);
}

QF_TEST_MAIN(TestPipeline)
#include "tst_pipeline.moc"
