/*
 * Checks how frmMain::Ignorieren judges an imported call line: -1 when a rule from the options
 * window matches, 0 when none does, and a VbError when a field it needs cannot be read. One
 * frmMain is shared by the whole run, and init() puts neutral rules back before each test row. A
 * test first writes its rules into the live option controls with apply(), then builds a line with
 * callLine() and passes it to judge(). Two tables cover the answers and the failures; the
 * remaining tests change controls, the period or the line between calls to show that nothing stale
 * is used.
 */
#include "qftest.h"
#include "support/calllines.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/error.h"
#include "vb/text.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>

#include <memory>

namespace {

// A call line with the three fields the rules read at their columns.
QByteArray callLine(const QByteArray &phone, const QByteArray &units, const QByteArray &date)
{
    // The unit count is padded on the left to exactly five characters and cut if longer, so the
    // fields behind it keep their columns. An empty count becomes five blanks.
    return QfTest::CallLine({"          1", phone, date, "12:00:00", units.rightJustified(5, ' ', true), "02:00,00",
                             "    0,12"});
}

// The state of the option controls and the period for one row. The check box fields take 0 for
// unchecked, 1 for checked and 2 for greyed; as they start out, no rule applies.
struct Rules
{
    int shorter = 0;
    // Kept as text because it goes into an edit box, and some rows need content there that is no
    // number.
    QString shorterText = QStringLiteral("0");
    int begin = 0;
    QStringList prefixes;
    int noUnits = 0;
    int outside = 0;
    // The period is October 2004 unless a row changes it, so 15.10.04 lies inside.
    QDate von = QDate(2004, 10, 1);
    QDate bis = QDate(2004, 10, 31);
};

} // namespace

// Lets a Rules value travel through a test data column and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Rules)

class tst_ignore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rules_data();
    void rules();
    void failures_data();
    void failures();
    void emptyLineLooksAtNothing();
    void matchingRulesDoNotHideBadFields();
    void dateComesFromTheImportedLine();
    void optionsAreReadAtEachCall();
    void prefixListChangesApplyToTheNextLine();
    void closedOptionsWindowIsMadeAfresh();
    void garbageFailsOrAnswers();

private:
    void apply(const Rules &r);
    qint16 judge(const QByteArray &line);
    std::unique_ptr<frmMain> m_main;
};

// The date is pinned and the settings are cleared before the window is made, so its start does not
// depend on the clock or on what an earlier run stored.
void tst_ignore::initTestCase()
{
    SetTodayForTesting(QDate(2004, 11, 1));
    QfTest::ClearSettingsStore();
    m_main = std::make_unique<frmMain>();
}

// Qt Test calls this before each data row as well as before each plain test, so a rule left
// switched on does not reach the next one.
void tst_ignore::init()
{
    apply(Rules{});
}

// Destroys the window while the application is still running, as widgets require, and only then
// gives up the pinned date.
void tst_ignore::cleanupTestCase()
{
    m_main.reset();
    SetTodayForTesting(QDate());
}

// Sets every field, including those a row does not care about, so nothing remains from the rules
// applied before. The period goes to the main window, the rest to the options window.
void tst_ignore::apply(const Rules &r)
{
    // Fetched anew on each call and not kept, because one of the tests deletes the options window.
    frmOptions *o = m_main->Options();
    o->chkShorter->SetValue(r.shorter);
    o->txtShorter->setText(r.shorterText);
    o->chkBegin->SetValue(r.begin);
    // Without clearing first, the prefixes of successive rows would pile up.
    o->lstIgnore->clear();
    o->lstIgnore->addItems(r.prefixes);
    o->chkNoEinh->SetValue(r.noUnits);
    o->chkOutside->SetValue(r.outside);
    m_main->Von = r.von;
    m_main->Bis = r.bis;
}

// Zeile has to be set as well as passed, since the date is taken from Zeile and not from the
// argument. A test that wants the two to differ calls Ignorieren itself.
qint16 tst_ignore::judge(const QByteArray &line)
{
    m_main->Zeile = line; // the import passes its Zeile
    return m_main->Ignorieren(m_main->Zeile);
}

void tst_ignore::rules_data()
{
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<int>("expected");

    const QByteArray inside = "15.10.04";
    // Zero units and a date far outside the period would each match a rule, but with the rules off
    // the line is kept.
    QTest::newRow("all off") << Rules{} << QByteArray("22") << QByteArray("0") << QByteArray("01.01.99") << 0;

    // The limit is inclusive: with 3, the number 110 matches and 1100 does not.
    Rules shorter3;
    shorter3.shorter = 1;
    shorter3.shorterText = QStringLiteral("3");
    QTest::newRow("length 1 of at most 3") << shorter3 << QByteArray("1") << QByteArray("1") << inside << -1;
    QTest::newRow("length 3 of at most 3") << shorter3 << QByteArray("110") << QByteArray("1") << inside << -1;
    QTest::newRow("length 4 of at most 3") << shorter3 << QByteArray("1100") << QByteArray("1") << inside << 0;
    // Blanks inside the number and signs that are no digits count towards the length, so "1 *" has
    // length 3.
    QTest::newRow("every character counts") << shorter3 << QByteArray("1 *") << QByteArray("1") << inside << -1;
    // A blank number has length 0 and so falls under any limit from 0 upwards.
    QTest::newRow("blank number of at most 3") << shorter3 << QByteArray() << QByteArray("1") << inside << -1;
    Rules shorter3Blanks = shorter3;
    shorter3Blanks.shorterText = QStringLiteral(" 3 ");
    QTest::newRow("digit count with blanks") << shorter3Blanks << QByteArray("110") << QByteArray("1") << inside << -1;
    Rules shorter0 = shorter3;
    shorter0.shorterText = QStringLiteral("0");
    QTest::newRow("at most 0, blank number") << shorter0 << QByteArray() << QByteArray("1") << inside << -1;
    QTest::newRow("at most 0, one digit") << shorter0 << QByteArray("1") << QByteArray("1") << inside << 0;
    Rules shorterOff = shorter3;
    shorterOff.shorter = 0;
    QTest::newRow("length rule unchecked") << shorterOff << QByteArray("110") << QByteArray("1") << inside << 0;
    // Greyed counts as off. The same is checked for each of the other three rules.
    shorterOff.shorter = 2;
    QTest::newRow("length rule greyed") << shorterOff << QByteArray("110") << QByteArray("1") << inside << 0;

    // The number has to begin with the whole entry: 0190 and 01901234 match, 00190 has it in the
    // wrong place, and 019 is too short to contain it.
    Rules p0190;
    p0190.begin = 1;
    p0190.prefixes = QStringList{QStringLiteral("0190")};
    QTest::newRow("prefix, the number itself") << p0190 << QByteArray("0190") << QByteArray("1") << inside << -1;
    QTest::newRow("prefix, longer number") << p0190 << QByteArray("01901234") << QByteArray("1") << inside << -1;
    QTest::newRow("prefix, other number") << p0190 << QByteArray("0191") << QByteArray("1") << inside << 0;
    QTest::newRow("prefix, not at the start") << p0190 << QByteArray("00190") << QByteArray("1") << inside << 0;
    QTest::newRow("prefix longer than the number") << p0190 << QByteArray("019") << QByteArray("1") << inside << 0;
    QTest::newRow("prefix, blank number") << p0190 << QByteArray() << QByteArray("1") << inside << 0;
    Rules pOff = p0190;
    pOff.begin = 0;
    QTest::newRow("prefix rule unchecked") << pOff << QByteArray("01901234") << QByteArray("1") << inside << 0;
    pOff.begin = 2;
    QTest::newRow("prefix rule greyed") << pOff << QByteArray("01901234") << QByteArray("1") << inside << 0;
    // An empty entry is a prefix of everything, even of a blank number, whereas a list without
    // entries matches nothing.
    Rules pEmptyEntry = p0190;
    pEmptyEntry.prefixes = QStringList{QString()};
    QTest::newRow("empty entry, a number") << pEmptyEntry << QByteArray("03023125117") << QByteArray("1") << inside << -1;
    QTest::newRow("empty entry, blank number") << pEmptyEntry << QByteArray() << QByteArray("1") << inside << -1;
    Rules pEmptyList = p0190;
    pEmptyList.prefixes.clear();
    QTest::newRow("empty list") << pEmptyList << QByteArray("0190") << QByteArray("1") << inside << 0;
    // The matching entry stands second or last, which shows that the search goes on past entries
    // that do not match.
    Rules pMany = p0190;
    pMany.prefixes = QStringList{QStringLiteral("0900"), QStringLiteral("0190"), QStringLiteral("11")};
    QTest::newRow("second entry matches") << pMany << QByteArray("01905555") << QByteArray("1") << inside << -1;
    QTest::newRow("last entry matches") << pMany << QByteArray("11833") << QByteArray("1") << inside << -1;
    QTest::newRow("no entry matches") << pMany << QByteArray("0221471034") << QByteArray("1") << inside << 0;
    // In Windows-1252 the byte E4 is ä and C4 is Ä. The entry "Bä" therefore matches the bytes of
    // "Bäcker" but neither "bäcker" nor "BÄCKER".
    Rules pCase = p0190;
    pCase.prefixes = QStringList{QStringLiteral("Bä")};
    QTest::newRow("Windows-1252 prefix") << pCase << QByteArray("B\xe4""cker") << QByteArray("1") << inside << -1;
    QTest::newRow("case-sensitive") << pCase << QByteArray("b\xe4""cker") << QByteArray("1") << inside << 0;
    QTest::newRow("case-sensitive umlaut") << pCase << QByteArray("B\xc4""CKER") << QByteArray("1") << inside << 0;
    // The euro sign is the byte 80 in Windows-1252, so "€1" matches. U+0100 has no place in that
    // code page and must not be taken for the Ä in the line.
    Rules pEuro = p0190;
    pEuro.prefixes = QStringList{QStringLiteral("€1"), QStringLiteral("\u0100")};
    QTest::newRow("euro sign prefix") << pEuro << QByteArray("\x80""123") << QByteArray("1") << inside << -1;
    QTest::newRow("prefix outside the code page") << pEuro << QByteArray("\xc4") << QByteArray("1") << inside << 0;

    // The count is compared as a number and not as text, so 00 and -0 are zero too.
    Rules units;
    units.noUnits = 1;
    QTest::newRow("units 0") << units << QByteArray("030") << QByteArray("0") << inside << -1;
    QTest::newRow("units 00") << units << QByteArray("030") << QByteArray("00") << inside << -1;
    QTest::newRow("units 1") << units << QByteArray("030") << QByteArray("1") << inside << 0;
    QTest::newRow("units -0") << units << QByteArray("030") << QByteArray("-0") << inside << -1;
    Rules unitsOff = units;
    unitsOff.noUnits = 0;
    QTest::newRow("units rule unchecked") << unitsOff << QByteArray("030") << QByteArray("0") << inside << 0;
    unitsOff.noUnits = 2;
    QTest::newRow("units rule greyed") << unitsOff << QByteArray("030") << QByteArray("0") << inside << 0;

    // Both ends belong to the period: 01.10.04 and 31.10.04 are kept, 30.09.04 and 01.11.04 match.
    Rules period;
    period.outside = 1;
    QTest::newRow("day before the period") << period << QByteArray("030") << QByteArray("1") << QByteArray("30.09.04") << -1;
    QTest::newRow("first day") << period << QByteArray("030") << QByteArray("1") << QByteArray("01.10.04") << 0;
    QTest::newRow("last day") << period << QByteArray("030") << QByteArray("1") << QByteArray("31.10.04") << 0;
    QTest::newRow("day after the period") << period << QByteArray("030") << QByteArray("1") << QByteArray("01.11.04") << -1;
    QTest::newRow("short date form") << period << QByteArray("030") << QByteArray("1") << QByteArray("1.10.04") << 0;
    // With Von equal to Bis, a call on that very day is expected to match as well, unlike the
    // first and last day of a longer period.
    Rules oneDay = period;
    oneDay.von = oneDay.bis = QDate(2004, 10, 15);
    QTest::newRow("one-day period, that day") << oneDay << QByteArray("030") << QByteArray("1") << inside << -1;
    QTest::newRow("one-day period, day after") << oneDay << QByteArray("030") << QByteArray("1") << QByteArray("16.10.04") << -1;
    Rules periodOff = period;
    periodOff.outside = 0;
    QTest::newRow("period rule unchecked") << periodOff << QByteArray("030") << QByteArray("1") << QByteArray("01.11.04") << 0;
    periodOff.outside = 2;
    QTest::newRow("period rule greyed") << periodOff << QByteArray("030") << QByteArray("1") << QByteArray("01.11.04") << 0;

    Rules all;
    all.shorter = all.begin = all.noUnits = all.outside = 1;
    all.shorterText = QStringLiteral("3");
    all.prefixes = QStringList{QStringLiteral("0190")};
    QTest::newRow("all on, none matches") << all << QByteArray("03023125117") << QByteArray("2") << inside << 0;
    QTest::newRow("all on, only the period matches") << all << QByteArray("03023125117") << QByteArray("2") << QByteArray("01.11.04") << -1;
    // Several matching rules still give a plain -1; the answers are not added up.
    QTest::newRow("all on, all match") << all << QByteArray("019") << QByteArray("0") << QByteArray("01.11.04") << -1;
}

void tst_ignore::rules()
{
    QFETCH(Rules, rules);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, units);
    QFETCH(QByteArray, date);
    QFETCH(int, expected);
    apply(rules);
    // The cast is needed because QCOMPARE wants both sides of one type and the column holds int.
    QCOMPARE(int(judge(callLine(phone, units, date))), expected);
}

// The unit count and the date are read even with the rules that use them off, so bad ones fail
// there too. The digit count is read only while its check box is checked, so "drei" does no harm
// when the rule is off or greyed.
void tst_ignore::failures_data()
{
    QTest::addColumn<int>("shorter");
    QTest::addColumn<QString>("shorterText");
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<bool>("fails");
    const QByteArray ok = "15.10.04";
    QTest::newRow("good line") << 0 << "0" << QByteArray("1") << ok << false;
    QTest::newRow("units no number") << 0 << "0" << QByteArray("x") << ok << true;
    QTest::newRow("units empty") << 0 << "0" << QByteArray() << ok << true;
    // 40000 fills the five columns and is a proper number, but exceeds 32767.
    QTest::newRow("units beyond 16 bits") << 0 << "0" << QByteArray("40000") << ok << true;
    QTest::newRow("date no date") << 0 << "0" << QByteArray("1") << QByteArray("32.10.04") << true;
    QTest::newRow("date text") << 0 << "0" << QByteArray("1") << QByteArray("Oktober") << true;
    QTest::newRow("date empty") << 0 << "0" << QByteArray("1") << QByteArray() << true;
    QTest::newRow("digit count no number, rule on") << 1 << "drei" << QByteArray("1") << ok << true;
    QTest::newRow("digit count empty, rule on") << 1 << "" << QByteArray("1") << ok << true;
    QTest::newRow("digit count beyond 16 bits, rule on") << 1 << "99999" << QByteArray("1") << ok << true;
    QTest::newRow("digit count no number, rule off") << 0 << "drei" << QByteArray("1") << ok << false;
    QTest::newRow("digit count empty, rule off") << 0 << "" << QByteArray("1") << ok << false;
    QTest::newRow("digit count no number, rule greyed") << 2 << "drei" << QByteArray("1") << ok << false;
}

void tst_ignore::failures()
{
    QFETCH(int, shorter);
    QFETCH(QString, shorterText);
    QFETCH(QByteArray, units);
    QFETCH(QByteArray, date);
    QFETCH(bool, fails);
    Rules r;
    r.shorter = shorter;
    r.shorterText = shorterText;
    apply(r);
    // The phone number has eleven digits and the other rules are off, so a good line can only
    // answer 0.
    const QByteArray line = callLine("03023125117", units, date);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(VbError, judge(line));
    else
        QCOMPARE(int(judge(line)), 0);
}

// Whichever rules match, a bad unit count or date still fails the line.
void tst_ignore::matchingRulesDoNotHideBadFields()
{
    // With these rules 030 matches by length (3 of at most 20) and by its leading 0, before units
    // and date come into it.
    Rules r;
    r.shorter = 1;
    r.shorterText = QStringLiteral("20");
    r.begin = 1;
    r.prefixes = QStringList{QStringLiteral("0")};
    r.noUnits = 1;
    r.outside = 1;
    apply(r);
    QCOMPARE(int(judge(callLine("030", "0", "01.11.04"))), -1);
    QVERIFY_THROWS_EXCEPTION(VbError, judge(callLine("030", "x", "15.10.04")));
    QVERIFY_THROWS_EXCEPTION(VbError, judge(callLine("030", "0", "32.10.04")));
    // Here the units are good and do not match, and the empty date alone makes the line fail.
    QVERIFY_THROWS_EXCEPTION(VbError, judge(callLine("030", "1", "")));
    // Each number rule alone, with the other rules not matching.
    QCOMPARE(int(judge(callLine("0301234567890123456789", "1", "15.10.04"))), -1);
    // The 22-digit number is over the limit of 20, so it matched by prefix alone and is kept once
    // that rule is off. The four digits of 0301 then match by length alone.
    r.begin = 0;
    apply(r);
    QCOMPARE(int(judge(callLine("0301234567890123456789", "1", "15.10.04"))), 0);
    QCOMPARE(int(judge(callLine("0301", "1", "15.10.04"))), -1);
}

// The checked length rule with a digit count that is no number would make any other line fail. The
// answer 0 therefore shows that an empty line returns before the options are read.
void tst_ignore::emptyLineLooksAtNothing()
{
    Rules r;
    r.shorter = 1;
    r.shorterText = QStringLiteral("no number");
    apply(r);
    m_main->Zeile.clear();
    QCOMPARE(int(m_main->Ignorieren(QByteArray())), 0);
}

// Argument and Zeile get different dates, and the answer follows Zeile: a November date there
// gives -1 although the argument lies in October, and the other way round gives 0.
void tst_ignore::dateComesFromTheImportedLine()
{
    Rules r;
    r.outside = 1;
    apply(r);
    m_main->Zeile = callLine("030", "1", "01.11.04");
    QCOMPARE(int(m_main->Ignorieren(callLine("030", "1", "15.10.04"))), -1);
    m_main->Zeile = callLine("030", "1", "15.10.04");
    QCOMPARE(int(m_main->Ignorieren(callLine("030", "1", "01.11.04"))), 0);
}

void tst_ignore::optionsAreReadAtEachCall()
{
    // One line serves the whole test: three digits, zero units and a date inside the period. Each
    // change in the answer thus comes from the control touched just before.
    const QByteArray line = callLine("110", "0", "15.10.04");
    frmOptions *o = m_main->Options();
    QCOMPARE(int(judge(line)), 0);
    o->chkNoEinh->SetValue(1);
    QCOMPARE(int(judge(line)), -1);
    o->chkNoEinh->SetValue(0);
    o->chkShorter->SetValue(1);
    // Three digits are more than 2, so the line is kept; with 3 it matches.
    o->txtShorter->setText(QStringLiteral("2"));
    QCOMPARE(int(judge(line)), 0);
    o->txtShorter->setText(QStringLiteral("3"));
    QCOMPARE(int(judge(line)), -1);
    o->txtShorter->setText(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(VbError, judge(line));
    // With the rule off, the x still standing in the box no longer matters.
    o->chkShorter->SetValue(0);
    QCOMPARE(int(judge(line)), 0);

    // Changes through the controls' own setters, and a user's typing.
    o->chkNoEinh->setCheckState(Qt::Checked);
    QCOMPARE(int(judge(line)), -1);
    o->chkNoEinh->setChecked(false);
    QCOMPARE(int(judge(line)), 0);
    // Qt numbers PartiallyChecked 1 and Checked 2, while SetValue() takes 1 for checked and 2 for
    // greyed, so a value must not be carried from one to the other.
    o->chkNoEinh->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(int(judge(line)), 0);
    o->chkNoEinh->click(); // from greyed to checked
    QCOMPARE(int(judge(line)), -1);
    o->chkNoEinh->click();
    QCOMPARE(int(judge(line)), 0);
    o->chkShorter->click(); // on, and the box takes typing
    o->txtShorter->setText(QStringLiteral("2"));
    QCOMPARE(int(judge(line)), 0);
    // Selecting first makes the typed 3 replace the 2. Appended, it would give 23, which also
    // matches, so the text itself is compared as well.
    o->txtShorter->selectAll();
    QTest::keyClicks(o->txtShorter, QStringLiteral("3"));
    QCOMPARE(o->txtShorter->text(), QStringLiteral("3"));
    QCOMPARE(int(judge(line)), -1);
    // Deleting the one character leaves the box empty, and an empty digit count fails while the
    // rule is on.
    QTest::keyClick(o->txtShorter, Qt::Key_Backspace);
    QVERIFY_THROWS_EXCEPTION(VbError, judge(line));
    // Asked twice on purpose: a failed call must not leave something behind that lets the next one
    // answer.
    QVERIFY_THROWS_EXCEPTION(VbError, judge(line));
    o->txtShorter->undo();
    QCOMPARE(int(judge(line)), -1);
    o->chkShorter->setCheckState(Qt::Unchecked);
    QCOMPARE(int(judge(line)), 0);
    o->chkOutside->setChecked(true);
    QCOMPARE(int(judge(line)), 0);
    // Moving the end to the 14th puts the line's date, the 15th, outside, which shows that the
    // period is also read afresh.
    m_main->Bis = QDate(2004, 10, 14);
    QCOMPARE(int(judge(line)), -1);
    m_main->Bis = QDate(2004, 10, 31);
    o->chkOutside->setChecked(false);
}

// Adding, editing, inserting, removing and clearing each have to show in the very next answer,
// including edits that leave the number of entries unchanged.
void tst_ignore::prefixListChangesApplyToTheNextLine()
{
    const QByteArray line = callLine("01901234", "1", "15.10.04");
    frmOptions *o = m_main->Options();
    o->chkBegin->SetValue(1);
    QCOMPARE(int(judge(line)), 0);
    o->lstIgnore->addItem(QStringLiteral("0180"));
    QCOMPARE(int(judge(line)), 0);
    o->lstIgnore->addItem(QStringLiteral("0190"));
    QCOMPARE(int(judge(line)), -1);
    // Item 1 is the 0190 just added; changed in place to 0191 it no longer fits 01901234.
    o->lstIgnore->item(1)->setText(QStringLiteral("0191"));
    QCOMPARE(int(judge(line)), 0);
    o->lstIgnore->insertItem(0, QStringLiteral("019012"));
    QCOMPARE(int(judge(line)), -1);
    // takeItem() hands the item over to the caller, who has to delete it.
    delete o->lstIgnore->takeItem(0);
    QCOMPARE(int(judge(line)), 0);
    // After the removal, item 0 is 0180 again. Shortened to 01 it matches.
    o->lstIgnore->item(0)->setText(QStringLiteral("01"));
    QCOMPARE(int(judge(line)), -1);
    o->lstIgnore->clear();
    QCOMPARE(int(judge(line)), 0);
}

void tst_ignore::closedOptionsWindowIsMadeAfresh()
{
    const QByteArray line = callLine("01901234", "1", "15.10.04");
    frmOptions *o = m_main->Options();
    o->chkBegin->SetValue(1);
    o->lstIgnore->addItem(QStringLiteral("0190"));
    QCOMPARE(int(judge(line)), -1);

    // From here o points to a destroyed window and must not be used until it is fetched again
    // below.
    delete o;
    QVERIFY(!m_main->OptionsExists());
    judge(line); // reading the options makes the window again, from the store
    QVERIFY(m_main->OptionsExists());

    // The new window does not carry over what was set in the old one, so the rule is checked again
    // and the list emptied before the comparisons.
    o = m_main->Options();
    o->chkBegin->SetValue(1);
    o->lstIgnore->clear();
    QCOMPARE(int(judge(line)), 0);
    o->lstIgnore->addItem(QStringLiteral("01"));
    QCOMPARE(int(judge(line)), -1);
}

// Whatever bytes arrive, the answer must be 0, -1 or a VbError; another exception would escape the
// catch and fail the test.
void tst_ignore::garbageFailsOrAnswers()
{
    Rules all;
    all.shorter = all.begin = all.noUnits = all.outside = 1;
    all.shorterText = QStringLiteral("3");
    all.prefixes = QStringList{QStringLiteral("0190"), QString()};
    apply(all);
    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator rng(2304);
    int answered = 0;
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, which includes the empty line and lines that end before the
        // later fields.
        QByteArray line(int(rng.bounded(200)), '\0');
        for (char &c : line)
            c = char(rng.bounded(256));
        // Purely random bytes seldom hold a readable count and date. Each third round supplies
        // both, so the rules themselves also get to work on garbage phone numbers.
        if (round % 3 == 0) // good units and date, garbage around them
            line = callLine(line.left(30), QByteArray::number(rng.bounded(10)), "15.10.04") + line;
        try {
            const qint16 r = judge(line);
            QVERIFY(r == 0 || r == -1);
            ++answered;
        } catch (const VbError &) {
        }
    }
    // Guards against a loop in which every line failed and no answer was looked at.
    QVERIFY(answered > 0);
    // 4 << 20 is 4194304 bytes, all FF: a very long line without a readable count or date has to
    // fail in the ordinary way.
    QVERIFY_THROWS_EXCEPTION(VbError, judge(QByteArray(4 << 20, '\xff')));
}

// As the class with Q_OBJECT is defined in this .cpp file, its .moc has to be included after it.
QF_TEST_MAIN(tst_ignore)
#include "tst_ignore.moc"
