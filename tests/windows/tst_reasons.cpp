/*
 * Checks the German text that tells why an imported call row was left out of the totals, or how
 * its minutes came about. Some tests call the rule and text functions directly. Others run a whole
 * QuickImport in a frmMain with canned dialog answers, then read the text back from the list's
 * tooltips and accessibility descriptions. The last ones fill ListBatch objects by hand to check
 * that a row's tag byte and its RowJudgement stay with it through later inserts, several batches
 * and threads. Options must be applied before the import, because a row keeps the reasons it was
 * judged by.
 */
#include "qftest.h"
#include "support/calllines.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/rowjudgement.h"
#include "import/rowreason.h"
#include "period/frmDaten.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/error.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <thread>

namespace {

// One call line in the device's columns, CR LF at the end.
QByteArray callLine(int entry, const QByteArray &phone, const QByteArray &date, const QByteArray &units,
                    const QByteArray &duration)
{
    return QfTest::CallRow(entry, phone, date, units, duration);
}

using QfTest::kHeader;

QString example()
{
    return QfTest::ExampleFile();
}

// The rule settings for one import, held as plain values so that a data row can carry them. The
// defaults leave the four rules off. The int members are check box values: 1 is on, while 0 and
// the greyed 2 are off.
struct Options
{
    int shorter = 0;
    // Text rather than a number, because it goes into the text box as it stands.
    QString digits = QStringLiteral("0");
    int begin = 0;
    QStringList prefixes;
    int noUnits = 0;
    int outside = 0;
};

// Writes the settings into the controls of the options form, so it has to run before quickImport.
// It sets every control, which lets a test call it again on the same window for a second import.
void apply(frmMain &main, const Options &r)
{
    frmOptions *o = main.Options();
    o->chkShorter->SetValue(r.shorter);
    o->txtShorter->setText(r.digits);
    o->chkBegin->SetValue(r.begin);
    // Without this the prefixes of an earlier call would stay listed. In
    // laterImportLeavesEarlierReasons the second import would then still match 0190 and name a
    // rule it should not.
    o->lstIgnore->clear();
    o->lstIgnore->addItems(r.prefixes);
    o->chkNoEinh->SetValue(r.noUnits);
    o->chkOutside->SetValue(r.outside);
}

// A QuickImport of the file, answered without a person.
void quickImport(frmMain &main, const QString &path)
{
    // Both responders must be in place before the action is triggered, as the import asks for its
    // file while it runs. The path is captured by value.
    CommonDialog::SetResponder([path](const CommonDialog &) { return path; });
    SetMsgBoxResponder([](const QString &, int, const QString &) { return int(vbOK); });
    main.mnuQuick->trigger();
    // Removes the canned answers, so that a dialog opened later does not get this file's path.
    CommonDialog::SetResponder({});
    SetMsgBoxResponder({});
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    return QfTest::WriteTestFile(dir.filePath(name), content);
}

// What a screen reader gets for a cell (1-based row, 0-based column). The
// table's interface is made afresh: it keeps its cells by position and moves
// them on inserted rows only while accessibility is active, which it never is
// headless.
QString accessibleDescription(ListView *list, int row, int column)
{
    // The query makes an interface if the list has none yet, so this can create one just to delete
    // it. The point is that the next query cannot return a cached one.
    if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(list))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    // The markers in angle brackets match no real reason. A broken interface therefore fails the
    // comparison in rowReason instead of passing for an empty description.
    if (!table || !table->tableInterface())
        return QStringLiteral("<no table interface>");
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row - 1, column);
    if (!cell)
        return QStringLiteral("<no cell>");
    return cell->text(QAccessible::Description);
}

// A cell without a tooltip gives an empty string here, the same as an empty tooltip. A test that
// has to tell the two apart must look at the QVariant itself.
QString toolTip(ListView *list, int row, int column)
{
    return list->model()->index(row - 1, column).data(Qt::ToolTipRole).toString();
}

// The one text of a row: every cell's tooltip and description agree on it.
QString rowReason(ListView *list, int row)
{
    const QString text = toolTip(list, row, 0);
    // Covers the seven columns 0 to 6. Column 0 is included because its description still has to
    // be compared with its tooltip. On a mismatch the result names the first differing column,
    // which then shows up in the caller's failed QCOMPARE.
    for (int j = 0; j <= 6; ++j) {
        if (toolTip(list, row, j) != text || accessibleDescription(list, row, j) != text)
            return QStringLiteral("<cells differ in column %1>").arg(j);
    }
    return text;
}

// The heading of every ignored row's text. It ends in a line break, so the first rule starts on a
// line of its own.
const QString kNotCounted = QStringLiteral("Nicht gezählt:\n");
const QString kOutsideOctober =
    QStringLiteral("Das Datum liegt außerhalb des Zeitraums 01.10.2004 bis 31.10.2004.");

} // namespace

// QTest keeps column values by their meta type, which addColumn and QFETCH need for Options. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Options)

class tst_reasons : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ruleMask_data();
    void ruleMask();
    void ignoredRowNamesEveryRule_data();
    void ignoredRowNamesEveryRule();
    void countedRowGivesItsMinutes_data();
    void countedRowGivesItsMinutes();
    void emptyPeriodSaysSo();
    void laterImportLeavesEarlierReasons();
    void rowsNotImportedHaveNoReason();
    void rulesByteFollowsItsRow();
    void batchesOfOneImportShareTheirJudgement();
    void batchesFilledOnSeparateThreads();

private:
    // Made in init and deleted in cleanup, which QTest runs around each data row too. Every row
    // thus gets an empty directory and can reuse the name calls.txt.
    QTemporaryDir *dir = nullptr;
};

// Gives each test the same start: a cleared settings store, a new directory and a fixed current
// date, so that nothing depends on the day of the run.
void tst_reasons::init()
{
    QfTest::ClearSettingsStore();
    dir = new QTemporaryDir;
    SetTodayForTesting(QDate(2004, 10, 15));
}

void tst_reasons::cleanup()
{
    SetTodayForTesting(QDate());
    // Carries out pending deleteLater calls while the temporary directory still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete dir;
    dir = nullptr;
}

// The expected value is the OR of the IgnoreRule flags that the line should raise.
void tst_reasons::ruleMask_data()
{
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<int>("expected");

    // Every rule on: at most 3 characters, prefix 0190, 0 units, October 2004.
    QTest::newRow("none matches") << QByteArray("03023125117") << QByteArray("1") << QByteArray("15.10.04") << 0;
    // Three characters at a limit of 3, so a number exactly as long as the limit counts as short.
    QTest::newRow("shorter") << QByteArray("110") << QByteArray("1") << QByteArray("15.10.04")
                             << int(IgnoreRuleShorter);
    // Begins with both listed prefixes, 0190 and 019, yet raises the prefix flag just once. At
    // eight characters it is not short.
    QTest::newRow("prefix") << QByteArray("01901234") << QByteArray("1") << QByteArray("15.10.04")
                            << int(IgnoreRulePrefix);
    // Zero is recognised by value: "00" counts as no units, just like the "0" further down.
    QTest::newRow("no units") << QByteArray("03023125117") << QByteArray("00") << QByteArray("15.10.04")
                              << int(IgnoreRuleNoUnits);
    // The first day after the period's end on 31.10.2004.
    QTest::newRow("outside") << QByteArray("03023125117") << QByteArray("1") << QByteArray("01.11.04")
                             << int(IgnoreRuleOutside);
    // A number that is the prefix itself is also short.
    QTest::newRow("shorter and prefix") << QByteArray("019") << QByteArray("1") << QByteArray("15.10.04")
                                        << int(IgnoreRuleShorter | IgnoreRulePrefix);
    QTest::newRow("all four") << QByteArray("019") << QByteArray("0") << QByteArray("30.09.04")
                              << int(IgnoreRuleShorter | IgnoreRulePrefix | IgnoreRuleNoUnits | IgnoreRuleOutside);
}

void tst_reasons::ruleMask()
{
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, units);
    QFETCH(QByteArray, date);
    QFETCH(int, expected);
    // The rule functions are given the line without its CR LF, so the two end bytes are cut off.
    const QByteArray line = callLine(1, phone, date, units, "02:00,00").chopped(2);
    // The options hold only a pointer to this vector, so it has to outlive them and the copies
    // made below.
    const std::vector<QByteArray> prefixes{"0190", "019"};
    IgnoreOptions o;
    o.shorter = o.begin = o.noUnits = o.outside = true;
    o.shorterDigits = 3;
    o.prefixes = &prefixes;
    o.von = QDate(2004, 10, 1);
    o.bis = QDate(2004, 10, 31);
    QCOMPARE(int(IgnoreCallLineRules(line, line, o)), expected);
    // The yes-or-no function must agree with the mask: vbTrue for any flag, vbFalse for none.
    QCOMPARE(IgnoreCallLine(line, line, o), expected ? vbTrue : vbFalse);

    // Only switched-on rules show in the mask.
    IgnoreOptions off = o;
    // The limit, the prefixes and the dates stay set. A flag that still appeared would mean that a
    // rule had ignored its switch.
    off.shorter = off.begin = off.noUnits = off.outside = false;
    QCOMPARE(int(IgnoreCallLineRules(line, line, off)), 0);
    IgnoreOptions onlyOutside = off;
    onlyOutside.outside = true;
    // The AND keeps just the period flag. "all four" still expects IgnoreRuleOutside here, while
    // "shorter" expects 0.
    QCOMPARE(int(IgnoreCallLineRules(line, line, onlyOutside)), expected & IgnoreRuleOutside);
}

void tst_reasons::ignoredRowNamesEveryRule_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QString>("expected");

    // The first call opens the period 01.10.2004 to 31.10.2004; the second is judged.
    Options shorter3;
    shorter3.shorter = 1;
    shorter3.digits = QStringLiteral("3");
    QTest::newRow("at most 3 characters")
        << shorter3 << QByteArray("110") << QByteArray("1") << QByteArray("15.10.04")
        << kNotCounted + QStringLiteral("Die Nummer hat höchstens 3 Zeichen.");
    Options shorter0 = shorter3;
    shorter0.digits = QStringLiteral("0");
    // The lower boundary: an empty number has 0 characters, which is at most 0, so the rule still
    // applies.
    QTest::newRow("blank number, at most 0 characters")
        << shorter0 << QByteArray() << QByteArray("1") << QByteArray("15.10.04")
        << kNotCounted + QStringLiteral("Die Nummer hat höchstens 0 Zeichen.");

    Options prefix;
    prefix.begin = 1;
    prefix.prefixes = QStringList{QStringLiteral("0180"), QStringLiteral("0190")};
    // 0180 is listed too but does not match, so the text must leave it out.
    QTest::newRow("one listed prefix")
        << prefix << QByteArray("01901234") << QByteArray("1") << QByteArray("15.10.04")
        << kNotCounted + QStringLiteral("Die Nummer beginnt mit dem gelisteten Nummernanfang „0190“.");
    Options prefixes = prefix;
    prefixes.prefixes = QStringList{QStringLiteral("019"), QStringLiteral("0180"), QStringLiteral("0190"),
                                    QStringLiteral("019"), QStringLiteral("01901")};
    // For 01901234 the list yields 019, 0190 and 01901. 0180 does not match, and the second 019 is
    // dropped as a repeat. The wording also changes to the plural, with "und" before the last
    // prefix.
    QTest::newRow("every listed prefix that matched, once each, in list order")
        << prefixes << QByteArray("01901234") << QByteArray("1") << QByteArray("15.10.04")
        << kNotCounted
               + QStringLiteral("Die Nummer beginnt mit den gelisteten Nummernanfängen „019“, „0190“ und „01901“.");
    Options umlaut = prefix;
    umlaut.prefixes = QStringList{QStringLiteral("ä1")};
    // The literal is split because a hex escape takes in all hex digits that follow, so "\xe4123"
    // would not be the byte E4 and then 123.
    QTest::newRow("prefix decoded from the code page")
        << umlaut << QByteArray("\xe4" "123") << QByteArray("1") << QByteArray("15.10.04")
        << kNotCounted + QStringLiteral("Die Nummer beginnt mit dem gelisteten Nummernanfang „ä1“.");

    Options noUnits;
    noUnits.noUnits = 1;
    QTest::newRow("0 units") << noUnits << QByteArray("03023125117") << QByteArray("00") << QByteArray("15.10.04")
                             << kNotCounted + QStringLiteral("0 Einheiten.");

    Options outside;
    outside.outside = 1;
    // 30.09. and 01.11. are the days right next to the period, one on each side, so both
    // boundaries are tested.
    QTest::newRow("outside the period, before") << outside << QByteArray("03023125117") << QByteArray("1")
                                                << QByteArray("30.09.04") << kNotCounted + kOutsideOctober;
    QTest::newRow("outside the period, after") << outside << QByteArray("03023125117") << QByteArray("1")
                                               << QByteArray("01.11.04") << kNotCounted + kOutsideOctober;

    Options all;
    all.shorter = all.begin = all.noUnits = all.outside = 1;
    // The number 0190 has exactly 4 characters and starts with 01, so with 0 units and a November
    // date it breaks all four rules. The lines come in a fixed order: length, prefix, units,
    // period.
    all.digits = QStringLiteral("4");
    all.prefixes = QStringList{QStringLiteral("01")};
    QTest::newRow("all four, one line each")
        << all << QByteArray("0190") << QByteArray("0") << QByteArray("01.11.04")
        << kNotCounted
               + QStringLiteral("Die Nummer hat höchstens 4 Zeichen.\n"
                                "Die Nummer beginnt mit dem gelisteten Nummernanfang „01“.\n"
                                "0 Einheiten.\n")
               + kOutsideOctober;
    // Eight characters and no 01 at the start, so with the same options just the last two rules
    // are named.
    QTest::newRow("two of four") << all << QByteArray("02211234") << QByteArray("0") << QByteArray("01.11.04")
                                 << kNotCounted + QStringLiteral("0 Einheiten.\n") + kOutsideOctober;
    Options offButMatching = all;
    offButMatching.shorter = 2; // greyed: off
    offButMatching.begin = 0;
    // 0190 would still be short and match 01, but both rules are off, and 15.10. lies in the
    // period. That leaves the units line alone.
    QTest::newRow("rules switched off are not named")
        << offButMatching << QByteArray("0190") << QByteArray("0") << QByteArray("15.10.04")
        << kNotCounted + QStringLiteral("0 Einheiten.");
}

// Imports a harmless first call and the call under test, then checks colour, text and total. The
// first call has 11 characters, 1 unit and the period's first date, so none of the option sets
// rules it out.
void tst_reasons::ignoredRowNamesEveryRule()
{
    QFETCH(Options, options);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, units);
    QFETCH(QByteArray, date);
    QFETCH(QString, expected);
    frmMain main;
    apply(main, options);
    const QString path = writeFile(*dir, "calls.txt",
                                   kHeader + callLine(1, "03023125117", "01.10.04", "1", "02:00,00")
                                       + callLine(2, phone, date, units, "05:00,00"));
    quickImport(main, path);

    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->Count(), 2);
    // Colour 7 marks a row that is not counted. The total checked at the end is therefore the 2
    // minutes of row 1; with the 5 minutes of row 2 it would be 7.
    QCOMPARE(list->ForeColor(2), QBColor(7));
    QCOMPARE(rowReason(list, 2), expected);
    QCOMPARE(rowReason(list, 1), QStringLiteral("02:00,00 → 2 Minuten"));
    // The colour alone decides the totals.
    QCOMPARE(main.ZeitSumme, qint16(2));
}

// The text quotes the duration as it stands in the file and then gives the counted minutes. The
// remark about started minutes appears only when seconds were rounded up.
void tst_reasons::countedRowGivesItsMinutes_data()
{
    QTest::addColumn<QByteArray>("duration");
    QTest::addColumn<QString>("expected");
    // One second past 12 minutes starts the thirteenth.
    QTest::newRow("a started minute") << QByteArray("12:01,00")
                                      << QStringLiteral("12:01,00 → 13 Minuten (jede angefangene Minute zählt)");
    QTest::newRow("whole minutes") << QByteArray("12:00,00") << QStringLiteral("12:00,00 → 12 Minuten");
    // Hundredths are disregarded: 21 of them after a full 12 minutes add nothing.
    QTest::newRow("hundredths do not round up") << QByteArray("12:00,21") << QStringLiteral("12:00,21 → 12 Minuten");
    QTest::newRow("0 seconds") << QByteArray("00:00,16") << QStringLiteral("00:00,16 → 0 Minuten");
    // 59 seconds make one started minute, and the text switches to the singular "Minute".
    QTest::newRow("one minute") << QByteArray("00:59,99")
                                << QStringLiteral("00:59,99 → 1 Minute (jede angefangene Minute zählt)");
    // In this form the S stands where the minutes would be, so 30 is read as seconds and gives one
    // started minute.
    QTest::newRow("S with seconds: the started minute")
        << QByteArray("S 30,00") << QStringLiteral("S 30,00 → 1 Minute (jede angefangene Minute zählt)");
    QTest::newRow("S with 0 seconds") << QByteArray("S 00,00") << QStringLiteral("S 00,00 → 0 Minuten");
    QTest::newRow("three-digit minutes") << QByteArray("123:05,00")
                                         << QStringLiteral("123:05,00 → 124 Minuten (jede angefangene Minute zählt)");
    // 1234 minutes and 5 seconds give 1235. The result gets a grouping point, while the quoted
    // duration stays ungrouped.
    QTest::newRow("thousands grouped") << QByteArray("1234:05,00")
                                       << QStringLiteral("1234:05,00 → 1.235 Minuten (jede angefangene Minute zählt)");
}

void tst_reasons::countedRowGivesItsMinutes()
{
    QFETCH(QByteArray, duration);
    QFETCH(QString, expected);
    // The text is checked directly first and then through an import, so the list must show exactly
    // what CountedReason returns.
    QCOMPARE(CountedReason(duration), expected);

    frmMain main;
    apply(main, Options{});
    quickImport(main, writeFile(*dir, "calls.txt",
                                kHeader + callLine(1, "03023125117", "01.10.04", "1", duration)));
    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->Count(), 1);
    QCOMPARE(rowReason(list, 1), expected);
    // A counted row has tag 0, and so has a row that was never judged. What sets it apart is the
    // judgement attached to it, checked next.
    QCOMPARE(int(list->RowTag(1)), 0);
    QVERIFY(RowJudgementOf(*list, 1));
}

void tst_reasons::emptyPeriodSaysSo()
{
    RowJudgement j;
    // Start and end on the same date already count as a period without a day, so the text adds its
    // explanation. The October period in the other tests gets no such addition.
    j.von = j.bis = QDate(2004, 10, 1);
    QCOMPARE(IgnoredReason(IgnoreRuleOutside, j, "03023125117"),
             kNotCounted
                 + QStringLiteral("Das Datum liegt außerhalb des Zeitraums 01.10.2004 bis 01.10.2004, der keinen Tag "
                                  "umfasst, da er nicht nach seinem ersten Tag endet."));
}

// Imports twice into the same window under different rules. The rows of the first import must keep
// the limits, prefixes and period they were judged by, not take on the current ones.
void tst_reasons::laterImportLeavesEarlierReasons()
{
    frmMain main;
    Options first;
    first.shorter = first.begin = first.noUnits = first.outside = 1;
    first.digits = QStringLiteral("3");
    first.prefixes = QStringList{QStringLiteral("0190")};
    apply(main, first);
    quickImport(main, example());
    ListView *list = main.Daten()->lvwGespr;
    const int n = list->Count();
    QCOMPARE(n, 30);
    QStringList before;
    for (int i = 1; i <= n; ++i)
        before << rowReason(list, i);
    // The string list counts from 0 and the rows from 1, so value(3) is row 4. value() returns an
    // empty string if the list is too short, which then fails the comparison.
    QCOMPARE(before.value(3),
             kNotCounted + QStringLiteral("Die Nummer beginnt mit dem gelisteten Nummernanfang „0190“."));
    QCOMPARE(before.value(0), QStringLiteral("41:17,67 → 42 Minuten (jede angefangene Minute zählt)"));

    // Other rules and a new automatic period, a month later.
    Options second = first;
    // 01713920042 has exactly 11 characters and begins with 0171, so it breaks two rules.
    // 0190123456789 has 13, and 0190 is no longer listed, so just its date before 05.11.2004 rules
    // it out.
    second.digits = QStringLiteral("11");
    second.prefixes = QStringList{QStringLiteral("0171")};
    apply(main, second);
    quickImport(main, writeFile(*dir, "november.txt",
                                kHeader + callLine(1, "01713920042", "05.11.04", "2", "03:00,00")
                                    + callLine(2, "0190123456789", "04.10.04", "2", "03:00,00")));
    // The new period starts at the first call of the second file and runs to 04.12.2004.
    QCOMPARE(main.Von, QDate(2004, 11, 5));
    QCOMPARE(list->Count(), n + 2);
    QCOMPARE(rowReason(list, 1),
             kNotCounted
                 + QStringLiteral("Die Nummer hat höchstens 11 Zeichen.\n"
                                  "Die Nummer beginnt mit dem gelisteten Nummernanfang „0171“."));
    QCOMPARE(rowReason(list, 2),
             kNotCounted + QStringLiteral("Das Datum liegt außerhalb des Zeitraums 05.11.2004 bis 04.12.2004."));
    QStringList after;
    // The two new rows went in at the top, so the earlier row i is now row i + 2.
    for (int i = 3; i <= n + 2; ++i)
        after << rowReason(list, i);
    QCOMPARE(after, before);
}

void tst_reasons::rowsNotImportedHaveNoReason()
{
    frmMain main;
    apply(main, Options{});
    quickImport(main, example());
    ListView *list = main.Daten()->lvwGespr;
    // Goes in at the top, which moves the first imported row to row 2.
    list->Add(1, QStringLiteral("hand"), QStringLiteral("99"));
    // Gives the added row a plausible duration. A reason must come from a judgement, not from text
    // that happens to look like a call.
    list->SetSubItem(1, 5, QStringLiteral("12:01,00"));
    QCOMPARE(list->Count(), 31);
    QCOMPARE(int(list->RowTag(1)), 0);
    QVERIFY(!RowJudgementOf(*list, 1));
    // Asks for the variant itself, because there must be no tooltip at all, not just an empty one.
    QVERIFY(!list->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
    QCOMPARE(accessibleDescription(list, 1, 5), QString());

    // A judged row whose text is set afterwards no longer holds what was judged.
    QVERIFY(RowJudgementOf(*list, 2));
    QVERIFY(!rowReason(list, 2).isEmpty());
    // Column 5 holds the duration. The old reason would now explain a value that is no longer
    // displayed, so the whole row loses its judgement and its text.
    list->SetSubItem(2, 5, QStringLiteral("99:00,00"));
    QVERIFY(!RowJudgementOf(*list, 2));
    QCOMPARE(rowReason(list, 2), QString());
}

void tst_reasons::rulesByteFollowsItsRow()
{
    // Enough rows for several chunks, inserted ahead of earlier ones and between them.
    const int n = 5000;
    // Four bytes for each row. The cells are views into this buffer, and both batches use the same
    // one.
    QByteArray buffer(n * 4, 'x');
    ListView list;
    // Each batch goes in at row 1, so the second ends up above the first. Keys 1 to 5000 belong to
    // the first batch and 5001 to 10000 to the second.
    for (int round = 0; round < 2; ++round) {
        ListBatch batch(buffer);
        for (int i = 1; i <= n; ++i) {
            const QByteArrayView cell(buffer.constData() + (i - 1) * 4, 4);
            const QByteArrayView cells[7] = {cell, cell, cell, cell, cell, cell, cell};
            const int row = batch.AddRow(qint64(round) * n + i, cells);
            // Every seventh row gets a tag, 1 in the first batch and 2 in the second. The others
            // are left alone and must read as 0.
            if (i % 7 == 0)
                batch.SetRowTag(row, quint8(1 + round));
        }
        list.AddBatch(1, batch);
    }
    QCOMPARE(list.Count(), 2 * n);
    list.Add(3000, QStringLiteral("a"), QStringLiteral("a"));       // inside a chunk of the second batch
    list.Add(n + 1, QStringLiteral("b"), QStringLiteral("b"));      // between the batches
    list.Add(list.Count() + 1, QStringLiteral("c"), QStringLiteral("c"));
    QCOMPARE(list.Count(), 2 * n + 3);
    // Mismatches are counted and compared once at the end, instead of running a QCOMPARE for each
    // of the 10003 rows.
    int bad = 0;
    for (int index = 1; index <= list.Count(); ++index) {
        const QString key = list.Key(index);
        quint8 expected = 0;
        // The numeric key of a batch row reads back with "qf" in front. The expected tag can thus
        // be worked out from the key wherever the row now stands: qf5007 is row 7 of the second
        // batch and needs tag 2. The added rows a, b and c need 0.
        if (key.startsWith(QStringLiteral("qf"))) {
            const qint64 k = key.mid(2).toLongLong();
            const int round = k > n ? 1 : 0;
            const int i = int(k - qint64(round) * n);
            expected = i % 7 == 0 ? quint8(1 + round) : 0;
        }
        bad += list.RowTag(index) != expected ? 1 : 0;
    }
    QCOMPARE(bad, 0);
    // Rows count from 1 to Count(), and an index just outside that range throws.
    QVERIFY_THROWS_EXCEPTION(VbError, list.RowTag(0));
    QVERIFY_THROWS_EXCEPTION(VbError, list.RowTag(list.Count() + 1));
}

void tst_reasons::batchesOfOneImportShareTheirJudgement()
{
    const QByteArray buffer("0123456789");
    auto a = std::make_shared<RowJudgement>();
    a->shorterDigits = 3;
    auto b = std::make_shared<RowJudgement>();
    b->shorterDigits = 5;
    ListView list;
    // Appends a batch of a single row. With a null pointer the context is never set, which gives a
    // row without a judgement.
    const auto add = [&](qint64 key, std::shared_ptr<const RowJudgement> j) {
        ListBatch batch(buffer);
        const QByteArrayView cells[7] = {QByteArrayView(buffer).sliced(0, 2), {}, {}, {}, {}, {}, {}};
        batch.AddRow(key, cells);
        if (j)
            batch.SetRowContext(std::move(j));
        list.AddBatch(list.Count() + 1, batch);
    };
    add(1, a);
    add(2, a);
    add(3, b); // the same buffer, judged otherwise
    add(4, nullptr);
    // Compares addresses, not contents: rows 1 and 2 must share one object, and row 3 must have
    // the other although it uses the same buffer.
    QCOMPARE(RowJudgementOf(list, 1), a.get());
    QCOMPARE(RowJudgementOf(list, 2), a.get());
    QCOMPARE(RowJudgementOf(list, 3), b.get());
    QCOMPARE(RowJudgementOf(list, 4), nullptr);
    // The list keeps them alive.
    const RowJudgement *kept = a.get();
    // Gives up the test's own reference, so the reads below work only if the list holds one
    // itself.
    a.reset();
    QCOMPARE(RowJudgementOf(list, 1)->shorterDigits, qint16(3));
    QCOMPARE(RowJudgementOf(list, 2), kept);
}

// Two threads each fill a batch of their own with half of the rows. They share just the buffer and
// the judgement, which they only read.
void tst_reasons::batchesFilledOnSeparateThreads()
{
    const int n = 20000;
    QByteArray buffer(n, 'x');
    const auto judgement = std::make_shared<const RowJudgement>();
    ListBatch first(buffer), second(buffer);
    const auto fill = [&](ListBatch *batch, int from, quint8 mask) {
        for (int i = from; i < from + n / 2; ++i) {
            const QByteArrayView cells[7] = {QByteArrayView(buffer).sliced(i, 1), {}, {}, {}, {}, {}, {}};
            // The key is the position in the whole buffer plus 1, so the two halves never use the
            // same key.
            const int row = batch->AddRow(i + 1, cells);
            // Odd positions are greyed and tagged, even ones stay colour 0 without a tag.
            batch->SetRowForeColor(row, QBColor(i % 2 ? 7 : 0));
            if (i % 2)
                batch->SetRowTag(row, mask);
        }
        batch->SetRowContext(judgement);
    };
    // Each half has a different mask, so a tag that ended up in the wrong batch would be noticed.
    std::thread t1(fill, &first, 0, quint8(IgnoreRuleNoUnits));
    std::thread t2(fill, &second, n / 2, quint8(IgnoreRuleOutside));
    // Both threads must have finished before their batches are read. The list itself is filled on
    // the test's own thread.
    t1.join();
    t2.join();
    ListView list;
    list.AddBatch(1, first);
    list.AddBatch(list.Count() + 1, second);
    QCOMPARE(list.Count(), n);
    int bad = 0;
    for (int index = 1; index <= n; ++index) {
        const int i = index - 1;
        // Row 2 is position 1, odd and in the first half, so it expects IgnoreRuleNoUnits. Row
        // 20000 is position 19999 and expects IgnoreRuleOutside. Odd rows such as row 1 expect 0.
        const quint8 expected = i % 2 ? quint8(i < n / 2 ? IgnoreRuleNoUnits : IgnoreRuleOutside) : 0;
        bad += list.RowTag(index) != expected || RowJudgementOf(list, index) != judgement.get()
                       || list.IsForeColor(index, 0, QBColor(7)) != bool(i % 2)
                   ? 1
                   : 0;
    }
    QCOMPARE(bad, 0);
}

QF_TEST_MAIN(tst_reasons)
#include "tst_reasons.moc"
