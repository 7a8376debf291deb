/*
 * Tests the minutes projection on two levels. The first half feeds dates and hand-made calls
 * straight into the counting and text functions; the second half drives a real main window through
 * imports, menus and dialogs and reads the tips, accessible descriptions and picture that result.
 * Both levels meet in a helper that recounts the window's list and gives the text its labels must
 * show. File dialogs, message boxes, modal windows and the current day are replaced through global
 * hooks, which are set before the action they serve and cleared after each test.
 */
#include "qftest.h"
#include "support/calllines.h"

#include "app/frmMain.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "period/frmVerlauf.h"
#include "period/projection.h"
#include "period/verlaufdata.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/datepicker.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QAbstractSeries>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QPushButton>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

using Calls = std::vector<CountedCall>;
// Lets a vector of calls be a column of test data: Qt Test stores each cell by its metatype, so
// addColumn and QFETCH need this declaration, and it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Calls)

namespace {

// Builds one row of an import file. Passing units "0" makes a call without a charge unit, which
// turns grey when that rule is switched on.
QByteArray callLine(int entry, const QByteArray &date, int minutes, const QByteArray &units = "1")
{
    // Number, time of day and price are the same in each row, so rows differ only in entry, date,
    // minutes and units.
    return QfTest::CallRow(entry, "03023125117", date, units, QfTest::WholeMinutes(minutes), "12:00:00", "0,06");
}

using QfTest::kHeader;

// Day comes first and October 2004 is the default: d(15) is 15.10.2004 and d(1, 11) is 01.11.2004.
QDate d(int day, int month = 10, int year = 2004)
{
    return QDate(year, month, day);
}

// Imports the file as a QuickImport chosen in the file dialog.
void quickImport(frmMain &main, const QString &path)
{
    // The responder answers the file dialog with the path, so the import started by the menu
    // action runs without a person choosing a file.
    CommonDialog::SetResponder([path](const CommonDialog &) { return path; });
    main.mnuQuick->trigger();
    CommonDialog::SetResponder({});
}

// Imports the file into the open period ("aus Textdatei"), which keeps it.
void importInto(frmMain &main, const QString &path)
{
    // Importing again adds rows to those already listed: a file of 2 calls read twice leaves 4
    // rows.
    CommonDialog::SetResponder([path](const CommonDialog &) { return path; });
    main.mnuImportTxt->trigger();
    CommonDialog::SetResponder({});
}

// The returned path is good only while dir lives, since QTemporaryDir removes its directory when
// it is destroyed. Callers therefore declare dir first and keep it for the whole test.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    return QfTest::WriteTestFile(dir.filePath(QStringLiteral("calls.txt")), content);
}

// Call this before an import whose calls must count whatever their date, length or units. Without
// it, calls outside the period could turn grey and leave the sum.
void rulesOff(frmMain &main)
{
    frmOptions *o = main.Options();
    o->chkShorter->SetValue(0);
    o->chkBegin->SetValue(0);
    o->chkNoEinh->SetValue(0);
    o->chkOutside->SetValue(0);
}

// Opens the picture of the period from the list's menu and looks at it while it is shown.
// Returns how many windows were shown modally.
int openVerlauf(frmMain &main, const std::function<void(frmVerlauf *)> &look)
{
    // The count and the look callback are captured by reference. That holds because the responder
    // runs during trigger() and is replaced before this function returns.
    int shown = 0;
    SetModalResponder([&](QWidget *w) {
        ++shown;
        auto *dlg = qobject_cast<frmVerlauf *>(w);
        // A failed QVERIFY inside the lambda returns from the lambda only; the test is marked as
        // failed, but the code after trigger() still runs.
        QVERIFY(dlg);
        look(dlg);
    });
    // The menu's actions belong to a DatenExtras object that is a child of the period window, so
    // it is looked up there and not on the main window.
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    extras->mnuVerlauf->trigger();
    SetModalResponder({});
    return shown;
}

// What the projection counts in the window now: its counted calls by day of the open period.
QString projectionOf(frmMain &main, const QDate &today)
{
    // Counts from the list's rows as they are now, with the period and allowance now held by the
    // main window; call it again after each import or change of period.
    const DayMinutes days = MinutesPerDay(CountedCalls(*main.Daten()->lvwGespr), main.Von, main.Bis);
    return ProjectionText(days, main.quotafon, main.Von, main.Bis, today);
}

// Rests the mouse on the label, as a person does to read its tip.
QString tipOf(QLabel *label)
{
    // The event carries the position twice, in the label's own coordinates and on the screen.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    // sendEvent delivers before it returns, so the tip read next already includes whatever the
    // label's handling of the event changed.
    QCoreApplication::sendEvent(label, &tip);
    return label->toolTip();
}

QList<QLabel *> projectionLabels(frmDaten *daten)
{
    // Caption and value of the sum, then caption and value of the remaining minutes: the four
    // labels that must carry the same projection.
    return {daten->descSumme, daten->lblSumme, daten->descRemaining, daten->lblRemaining};
}

QLineSeries *seriesNamed(frmVerlauf *dlg, const QString &prefix)
{
    // Compares only the start of the name, so a series may carry further text after the prefix.
    // The first match wins; the result is null if nothing matches or the match is no line series.
    for (QAbstractSeries *s : dlg->chart()->series()) {
        if (s->name().startsWith(prefix))
            return qobject_cast<QLineSeries *>(s);
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row; init and cleanup surround
// each of these runs.
class tst_projection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void periodAndElapsedDays_data();
    void periodAndElapsedDays();
    void periodDaysAreThoseOfThePeriodTest();
    void projection_data();
    void projection();
    void projectionNeverNegativeOrAbsurd();
    void minutesPerDay();

    void tooltipAfterImport_data();
    void tooltipAfterImport();
    void tooltipCountsThePeriodsFullDaysOnly();
    void newPeriodAfterImport_doesNotMixPeriods();
    void oneDayPeriod_sameWordingEverywhere();
    void longListCountedWhileIdle();
    void noTooltipBeforeAnyImport();
    void tooltipFollowsToday();
    void windowKeepsItsTexts();

    void verlaufOpensModalFromListMenu();
    void verlaufWithoutItsLibrary_saysSo();
    void verlaufShowsPeriodFigures_data();
    void verlaufShowsPeriodFigures();
    void verlaufOfEmptyWindow();
};

void tst_projection::init()
{
    // Runs before a test creates its main window, so that options stored by an earlier test cannot
    // decide which calls count.
    QfTest::ClearSettingsStore();
    // Fixes the day at 15.10.2004, which leaves 14 full days of an October period. Tests that need
    // another day set it themselves afterwards.
    SetTodayForTesting(d(15));
}

// Also runs after a failed test. A failing check returns from the test at once and may skip the
// lines that clear its hooks, so they are cleared here again.
void tst_projection::cleanup()
{
    SetModalResponder({});
    SetMsgBoxResponder({});
    CommonDialog::SetResponder({});
    SetTodayForTesting(QDate());
    // Objects given to deleteLater() wait for an event loop; sending these events now destroys
    // them before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both ends of a period count as days, while elapsed counts only days before today and stays
// between 0 and the length of the period. From the 1st to the 31st with today the 2nd this gives
// 31 and 1.
void tst_projection::periodAndElapsedDays_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    // The cells must have exactly the type of their column, so plain numbers in the rows are
    // wrapped in qint64().
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("elapsed");
    QTest::newRow("first day: nothing passed") << d(1) << d(31) << d(1) << qint64(31) << qint64(0);
    QTest::newRow("second day: one full day") << d(1) << d(31) << d(2) << qint64(31) << qint64(1);
    QTest::newRow("last day") << d(1) << d(31) << d(31) << qint64(31) << qint64(30);
    QTest::newRow("day after: all passed") << d(1) << d(31) << d(1, 11) << qint64(31) << qint64(31);
    QTest::newRow("long after: never more than the period") << d(1) << d(31) << d(1, 1, 2010) << qint64(31) << qint64(31);
    QTest::newRow("before: never below 0") << d(1) << d(31) << d(30, 9) << qint64(31) << qint64(0);
    QTest::newRow("one-day period: no day, as the period test has it")
        << d(1) << d(1) << d(1) << qint64(0) << qint64(0);
    QTest::newRow("one-day period, later") << d(1) << d(1) << d(15) << qint64(0) << qint64(0);
    // Two days is the shortest period that holds any day at all, because one whose last day is its
    // first counts as 0.
    QTest::newRow("two-day period, second day") << d(1) << d(2) << d(2) << qint64(2) << qint64(1);
    QTest::newRow("last day before first: no day") << d(5) << d(1) << d(3) << qint64(0) << qint64(0);
    // One day of January and 28 of February make 29. Today is the 29th of February, the day after
    // the period, so all 29 have passed.
    QTest::newRow("leap February") << d(31, 1) << d(28, 2) << d(29, 2) << qint64(29) << qint64(29);
}

void tst_projection::periodAndElapsedDays()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(qint64, days);
    QFETCH(qint64, elapsed);
    QCOMPARE(PeriodDays(von, bis), days);
    QCOMPARE(ElapsedFullDays(von, bis, today), elapsed);
}

// Counts the days by trying them one at a time and holds PeriodDays to that count, so the length
// used for projecting cannot drift from the test that decides whether a call is inside.
void tst_projection::periodDaysAreThoseOfThePeriodTest()
{
    const QDate von = d(10);
    // Covers reversed periods (-2 and -1), the one-day period (0, which holds no day) and ordinary
    // ones: length 1 is two days, length 3 is four.
    for (int length = -2; length <= 3; ++length) {
        const QDate bis = von.addDays(length);
        qint64 inside = 0;
        // The days tried reach three days before the start and three past the latest end, so a day
        // wrongly taken as inside would be noticed on either side.
        for (QDate day = von.addDays(-3); day <= von.addDays(6); day = day.addDays(1)) {
            // BetweenDates answers with a VB truth value, hence the comparison with vbTrue before
            // it is set against the bool.
            QCOMPARE(InPeriod(von, bis, day), BetweenDates(von, bis, day) == vbTrue);
            inside += InPeriod(von, bis, day) ? 1 : 0;
        }
        QCOMPARE(PeriodDays(von, bis), inside);
    }
    // A missing start or a missing day is outside rather than an error; this is why a call without
    // a date lands among those outside.
    QVERIFY(!InPeriod(QDate(), d(31), d(15)));
    QVERIFY(!InPeriod(d(1), d(31), QDate()));
}

// The expected figure is the minutes of the full days, divided by those days and multiplied by the
// days of the period, then rounded. With 50 minutes in 14 of 31 days that is 110.7, so 111. The
// texts are written out in full, so a change of wording has to be made here too.
void tst_projection::projection_data()
{
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("projected"); // -1: none
    // Qt Test turns a string literal streamed into a row into a QString, which is why the texts
    // below need no wrapping.
    QTest::addColumn<QString>("text");

    QTest::newRow("over the allowance") << Calls{{d(5), 100}} << qint64(120) << d(1) << d(31) << d(11) << qint64(310)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 310 Minuten, 190 Minuten über dem Kontingent\n"
           "Grundlage: 100 Minuten in 10 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("under the allowance, rounded") << Calls{{d(1), 20}, {d(14), 30}} << qint64(240) << d(1) << d(31)
        << d(15) << qint64(111)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 111 Minuten, 129 Minuten unter dem Kontingent\n"
           "Grundlage: 50 Minuten in 14 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("exactly the allowance") << Calls{{d(3), 60}} << qint64(120) << d(1) << d(30) << d(16) << qint64(120)
        << "Hochrechnung bis 30.10.2004 bei gleichem Verbrauch: etwa 120 Minuten, genau das Kontingent\n"
           "Grundlage: 60 Minuten in 15 von 30 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("nothing yet on the second day") << Calls{} << qint64(120) << d(1) << d(31) << d(2) << qint64(0)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 0 Minuten, 120 Minuten unter dem Kontingent\n"
           "Grundlage: 0 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // 1 minute in 30 days over 31 days is 1.03, rounded to 1. The row also pins the singular
    // "Minute" in both lines.
    QTest::newRow("one minute, last day") << Calls{{d(30), 1}} << qint64(1) << d(1) << d(31) << d(31) << qint64(1)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 1 Minute, genau das Kontingent\n"
           "Grundlage: 1 Minute in 30 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // 10 minutes yesterday and 10 today: the pace is that of yesterday, the one full day.
    QTest::newRow("today's minutes wait for tomorrow") << Calls{{d(1), 10}, {d(2), 10}} << qint64(120) << d(1) << d(31)
        << d(2) << qint64(310)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 310 Minuten, 190 Minuten über dem Kontingent\n"
           "Grundlage: 10 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // The pace of the 30 full days would give only 1 minute, but 500 more are already counted
    // today. The result is raised to the 501 of the period, while the second line still names the
    // 1 minute the pace rests on.
    QTest::newRow("never below what the period has counted") << Calls{{d(1), 1}, {d(31), 500}} << qint64(120) << d(1)
        << d(31) << d(31) << qint64(501)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 501 Minuten, 381 Minuten über dem Kontingent\n"
           "Grundlage: 1 Minute in 30 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // 46 minutes in the period and 242 counted outside it (the rule for calls outside the period off).
    QTest::newRow("calls outside the period are left out")
        << Calls{{d(3), 30}, {d(10), 16}, {d(20, 9), 200}, {d(2, 11), 42}} << qint64(120) << d(1) << d(31) << d(14)
        << qint64(110)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 110 Minuten, 10 Minuten unter dem Kontingent\n"
           "Grundlage: 46 Minuten in 13 von 31 Tagen (der heutige Tag zählt ab morgen mit).\n"
           "Außerhalb des Zeitraums gezählt: 2 Gespräche, 242 Minuten (hier nicht mitgerechnet).";
    QTest::newRow("a call without a date is outside") << Calls{{d(3), 10}, {QDate(), 5}} << qint64(120) << d(1) << d(31)
        << d(11) << qint64(31)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 31 Minuten, 89 Minuten unter dem Kontingent\n"
           "Grundlage: 10 Minuten in 10 von 31 Tagen (der heutige Tag zählt ab morgen mit).\n"
           "Außerhalb des Zeitraums gezählt: 1 Gespräch, 5 Minuten (hier nicht mitgerechnet).";
    // The pace would give 930,000 minutes. The 30 days left, today included, can hold 1440 minutes
    // each, so the result stops at 30,000 + 43,200 = 73,200 and the text says "höchstens" instead
    // of "etwa".
    QTest::newRow("more than a day of calls a day: capped")
        << Calls{{d(1), 30000}} << qint64(120) << d(1) << d(31) << d(2)
        << qint64(30000 + 1440 * 30)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: höchstens 73.200 Minuten, 73.080 Minuten über dem "
           "Kontingent\nGrundlage: 30.000 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // With no full day there is nothing to divide by, so no projection is made and the text gives
    // the minutes counted and those left: 120 - 12 = 108.
    QTest::newRow("first day: what is known") << Calls{{d(1), 12}} << qint64(120) << d(1) << d(31) << d(1) << qint64(-1)
        << "Heute ist der erste Tag des Zeitraums bis 31.10.2004; eine Hochrechnung gibt es ab dem 02.10.2004.\n"
           "Im Zeitraum gezählt: 12 Minuten, noch 108 Minuten im Kontingent (120 Minuten).";
    QTest::newRow("not begun yet") << Calls{{d(29, 9), 7}} << qint64(120) << d(1) << d(31) << d(30, 9) << qint64(-1)
        << "Der Zeitraum beginnt erst am 01.10.2004; eine Hochrechnung gibt es ab dem 02.10.2004.\n"
           "Im Zeitraum gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).\n"
           "Außerhalb des Zeitraums gezählt: 1 Gespräch, 7 Minuten (hier nicht mitgerechnet).";
    // Once the period is over the final sum takes the place of the projection, and the last day
    // counts in full: 300 + 10 = 310.
    QTest::newRow("over: the final figures") << Calls{{d(1), 300}, {d(31), 10}} << qint64(120) << d(1) << d(31)
        << d(1, 11) << qint64(-1)
        << "Der Zeitraum ist am 31.10.2004 zu Ende gegangen.\n"
           "Im Zeitraum gezählt: 310 Minuten, 190 Minuten über dem Kontingent (120 Minuten).";
    // The call is dated on the period's only date and is still outside, since such a period holds
    // no day.
    QTest::newRow("one-day period, that day") << Calls{{d(1), 120}} << qint64(120) << d(1) << d(1) << d(1) << qint64(-1)
        << "Der Zeitraum vom 01.10.2004 bis 01.10.2004 umfasst keinen Tag, da er nicht nach seinem ersten Tag endet; "
           "eine Hochrechnung gibt es nicht.\n"
           "Im Zeitraum gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).\n"
           "Außerhalb des Zeitraums gezählt: 1 Gespräch, 120 Minuten (hier nicht mitgerechnet).";
    QTest::newRow("one-day period, later, nothing counted") << Calls{} << qint64(120) << d(1) << d(1) << d(15)
        << qint64(-1)
        << "Der Zeitraum vom 01.10.2004 bis 01.10.2004 umfasst keinen Tag, da er nicht nach seinem ersten Tag endet; "
           "eine Hochrechnung gibt es nicht.\n"
           "Im Zeitraum gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).";
    QTest::newRow("last day before first") << Calls{{d(3), 5}} << qint64(120) << d(5) << d(1) << d(3) << qint64(-1)
        << "Der Zeitraum vom 05.10.2004 bis 01.10.2004 umfasst keinen Tag, da er nicht nach seinem ersten Tag endet; "
           "eine Hochrechnung gibt es nicht.\n"
           "Im Zeitraum gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).\n"
           "Außerhalb des Zeitraums gezählt: 1 Gespräch, 5 Minuten (hier nicht mitgerechnet).";
    // A negative sum gives no projection, but the allowance is still worked out from it: 120 + 5 =
    // 125 left.
    QTest::newRow("negative sum: no projection") << Calls{{d(3), -5}} << qint64(120) << d(1) << d(31) << d(15)
        << qint64(-1)
        << "Für diese Summe gibt es keine Hochrechnung.\n"
           "Im Zeitraum gezählt: -5 Minuten, noch 125 Minuten im Kontingent (120 Minuten).";
    // Without a period there is nothing to say: the text is empty, and the labels then show no
    // tip.
    QTest::newRow("no date known") << Calls{{d(3), 5}} << qint64(120) << QDate() << QDate() << d(15) << qint64(-1)
        << QString();
}

void tst_projection::projection()
{
    QFETCH(Calls, calls);
    QFETCH(qint64, allowance);
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(qint64, projected);
    QFETCH(QString, text);
    // The counting, the projection and the text must all get the same von and bis, as the day
    // totals are already split by that period.
    const DayMinutes days = MinutesPerDay(calls, von, bis);
    const std::optional<Projection> p = ProjectedMinutes(days, von, bis, today);
    // A missing projection is mapped to -1, the mark used in the table; 0 would not do, as it is a
    // valid projection.
    QCOMPARE(p ? p->Minutes : qint64(-1), projected);
    QCOMPARE(ProjectionText(days, allowance, von, bis, today), text);
}

// Tries every period of 1 to 62 days with every today from two days before it to two days after,
// and checks limits instead of exact figures.
void tst_projection::projectionNeverNegativeOrAbsurd()
{
    // Looks for a minus directly before a digit, so an ordinary hyphen in the German text would
    // not count as a negative number.
    const QRegularExpression negative(QStringLiteral("-\\d"));
    const QDate von = d(1);
    for (qint64 length = 1; length <= 62; ++length) {
        const QDate bis = von.addDays(length - 1);
        for (QDate today = von.addDays(-2); today <= bis.addDays(2); today = today.addDays(1)) {
            // 32767 is the largest 16-bit value and far more than the 1440 minutes of a day, so it
            // brings the upper limit into play; 0 and 1 try the lower end.
            for (qint64 minutes : {qint64(0), qint64(1), qint64(37), qint64(32767)}) {
                // The minutes on the first day, and as many again today.
                const DayMinutes days = MinutesPerDay({{von, minutes}, {today, minutes}}, von, bis);
                const auto p = ProjectedMinutes(days, von, bis, today);
                if (p) {
                    // A projection may exist only from the second day to the last. Earlier there
                    // is no full day, later nothing is left to project.
                    QVERIFY(today > von && today <= bis);
                    QVERIFY(p->Minutes >= days.InsideMinutes);
                    // The most that can come is 1440 minutes for each day from today to the end,
                    // today included, on top of the first day's minutes. From the 2nd to the 31st
                    // that is 30 days. What is already counted may be more and is then the limit.
                    QVERIFY(p->Minutes <= std::max(days.InsideMinutes, minutes + 1440 * (today.daysTo(bis) + 1)));
                }
                const QString text = ProjectionText(days, 120, von, bis, today);
                // There must be a text for every known period, with or without a projection.
                QVERIFY2(!text.isEmpty(), qPrintable(today.toString()));
                QVERIFY2(!negative.match(text).hasMatch(), qPrintable(text));
            }
        }
    }
    // The widest period the date pickers allow, from its second day.
    const QDate first(1601, 1, 1);
    // A period of over three million days. At 1440 minutes a day the result passes four thousand
    // million, more than 32 bits can hold, so the arithmetic has to stay in 64 bits.
    const QDate last(9999, 12, 31);
    const auto wide = ProjectedMinutes(MinutesPerDay({{first, 32767}}, first, last), first, last, QDate(1601, 1, 2));
    QVERIFY(wide);
    QVERIFY(wide->Capped);
    QVERIFY(wide->Minutes > 32767);
    // Exactly 1440 minutes on the one full day is a pace a day can hold, so it is projected in
    // full and not marked as capped; only more than that is.
    const auto slow = ProjectedMinutes(MinutesPerDay({{first, 1440}}, first, last), first, last, QDate(1601, 1, 2));
    QVERIFY(slow);
    QVERIFY(!slow->Capped);
    QCOMPARE(slow->Minutes, 1440 * PeriodDays(first, last));
}

void tst_projection::minutesPerDay()
{
    // Two calls share the 1st and must be added up. The 30.09., the 01.11. and the missing date
    // are outside, and the call on the 15th lasts 0 minutes.
    const std::vector<CountedCall> calls = {
        {d(1), 10}, {d(1), 5}, {d(31), 7}, {d(30, 9), 3}, {d(1, 11), 4}, {QDate(), 2}, {d(15), 0},
    };
    const DayMinutes days = MinutesPerDay(calls, d(1), d(31));
    // The 15th keeps its entry although it adds nothing: a day is listed because a call fell on
    // it, not because of its minutes.
    const std::map<QDate, qint64> expected = {{d(1), 15}, {d(15), 0}, {d(31), 7}};
    QCOMPARE(days.PerDay, expected);
    QCOMPARE(days.InsideMinutes, qint64(22));
    QCOMPARE(days.OutsideMinutes, qint64(9));
    QCOMPARE(days.OutsideCalls, 3);
    // A period of one day holds no day: every call is outside it.
    const DayMinutes none = MinutesPerDay(calls, d(1), d(1));
    QVERIFY(none.PerDay.empty());
    QCOMPARE(none.InsideMinutes, qint64(0));
    // All minutes move outside, 22 + 9 = 31, and so do all 7 calls, the one of 0 minutes included.
    QCOMPARE(none.OutsideMinutes, qint64(31));
    QCOMPARE(none.OutsideCalls, 7);
}

// One row for each kind of text a period can have. Only the beginnings stand here, since the rest
// depends on the calls in the example file.
void tst_projection::tooltipAfterImport_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("begins");
    QTest::newRow("inside the period") << d(15) << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa ";
    QTest::newRow("first day") << d(1) << "Heute ist der erste Tag des Zeitraums bis 31.10.2004";
    QTest::newRow("over") << d(2, 11) << "Der Zeitraum ist am 31.10.2004 zu Ende gegangen.";
    QTest::newRow("not begun") << d(1, 9) << "Der Zeitraum beginnt erst am 01.10.2004";
}

void tst_projection::tooltipAfterImport()
{
    QFETCH(QDate, today);
    QFETCH(QString, begins);
    // Set before the import, because the tips are read below without resting the mouse and must
    // already fit this day.
    SetTodayForTesting(today);
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    frmDaten *daten = main.Daten();
    const QString expected = projectionOf(main, today);
    // The expected text comes from the program's own functions, so its beginning is checked
    // against the table first; otherwise the comparisons below could agree on a text of the wrong
    // kind.
    QVERIFY2(expected.startsWith(begins), qPrintable(expected));
    // On the captions as on the values, to read and to hear.
    for (QLabel *label : projectionLabels(daten)) {
        QCOMPARE(label->toolTip(), expected);
        QCOMPARE(label->accessibleDescription(), expected);
    }
}

// The sum counts every call that is not grey; the projection only those dated
// in the period, and of those only the full days'.
void tst_projection::tooltipCountsThePeriodsFullDaysOnly()
{
    SetTodayForTesting(d(2));
    QTemporaryDir dir;
    const QString path = writeFile(dir, kHeader + callLine(1, "01.10.04", 10) + callLine(2, "02.10.04", 10)
                                            + callLine(3, "20.09.04", 45) + callLine(4, "02.11.04", 30));
    frmMain main;
    rulesOff(main);
    quickImport(main, path);
    frmDaten *daten = main.Daten();
    // 10 + 10 + 45 + 30: with the rules off, the two calls dated outside the period count in the
    // sum as well.
    QCOMPARE(daten->lblSumme->text(), QStringLiteral("95 Minuten"));
    // Only the 10 minutes of the 1st set the pace, 10 x 31 = 310. The 10 of today wait, and 45 +
    // 30 = 75 are named as outside.
    const QString expected = QStringLiteral(
        "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 310 Minuten, 190 Minuten über dem Kontingent\n"
        "Grundlage: 10 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).\n"
        "Außerhalb des Zeitraums gezählt: 2 Gespräche, 75 Minuten (hier nicht mitgerechnet).");
    for (QLabel *label : projectionLabels(daten)) {
        QCOMPARE(label->toolTip(), expected);
        // Reads the tip again after a tooltip event, which may work it out anew; it must come to
        // the same text as the import left.
        QCOMPARE(tipOf(label), expected);
        QCOMPARE(label->accessibleDescription(), expected);
    }
    // The picture of the same window counts the same calls.
    openVerlauf(main, [](frmVerlauf *dlg) {
        // The picture shows today's calls too, hence 20 minutes on 2 days where the projection
        // rests on 10 in 1. Only the beginning is compared, as more text may follow.
        QVERIFY2(dlg->lblInfo->text().startsWith(QStringLiteral(
                     "Gezählt vom 01.10.2004 bis 31.10.2004: 20 Minuten an 2 Tagen von 31; Kontingent 120 Minuten. "
                     "Außerhalb des Zeitraums gezählt: 2 Gespräche, 75 Minuten (nicht im Bild).")),
                 qPrintable(dlg->lblInfo->text()));
    });
}

// "&Neu" with another period after an import: the window shows the new period,
// and the projection counts the calls dated in it, over its days.
void tst_projection::newPeriodAfterImport_doesNotMixPeriods()
{
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    frmDaten *daten = main.Daten();
    QCOMPARE(daten->lblSumme->text(), QStringLiteral("242 Minuten"));
    // Taken before the period changes. All of these calls are dated outside the new period, so
    // this must be the number in the projection's last line.
    const int counted = int(CountedCalls(*daten->lvwGespr).size());

    // On 15.11. the new period has 14 full days behind it, which gives the "14 von 30 Tagen"
    // expected below.
    SetTodayForTesting(d(15, 11));
    // Fills in the dialog for the new period while it is shown. Both dates have to be set before
    // the click on OK, which ends the dialog.
    SetModalResponder([](QWidget *w) {
        auto *dlg = qobject_cast<frmNeu *>(w);
        QVERIFY(dlg);
        dlg->mvwVon->setDate(d(1, 11));
        dlg->mvwBis->setDate(d(30, 11));
        dlg->cmdOK->click();
    });
    main.mnuNeu_Click();
    SetModalResponder({});
    // The period changes inside the same window, so the pointers to it and its labels stay valid
    // and its list is kept.
    QCOMPARE(main.Daten(), daten);
    QCOMPARE(daten->windowTitle(), QStringLiteral("Abrechnungszeitraum von 01.11.2004 bis 30.11.2004"));
    QCOMPARE(daten->lblSumme->text(), QStringLiteral("242 Minuten")); // the window's figures stay

    const QString expected =
        QStringLiteral("Hochrechnung bis 30.11.2004 bei gleichem Verbrauch: etwa 0 Minuten, 120 Minuten unter dem "
                       "Kontingent\nGrundlage: 0 Minuten in 14 von 30 Tagen (der heutige Tag zählt ab morgen mit).\n"
                       "Außerhalb des Zeitraums gezählt: ")
        + QString::number(counted) + QStringLiteral(" Gespräche, 242 Minuten (hier nicht mitgerechnet).");
    QCOMPARE(tipOf(daten->lblSumme), expected);
    for (QLabel *label : projectionLabels(daten)) {
        QCOMPARE(tipOf(label), expected);
        QCOMPARE(label->accessibleDescription(), expected);
    }
    QCOMPARE(projectionOf(main, d(15, 11)), expected);
}

// A period whose last day is its first holds no day for the window's period
// test; the picture and the projection say so in the words of the window's rows.
void tst_projection::oneDayPeriod_sameWordingEverywhere()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kHeader + callLine(1, "01.10.04", 10) + callLine(2, "01.10.04", 5));
    frmMain main;
    rulesOff(main);
    // The period is set by hand, together with the flag that marks it as open, before the import
    // into it; no dialog takes part.
    main.Von = d(1);
    main.Bis = d(1);
    main.flOpen = vbTrue;
    frmDaten *daten = main.Daten();
    importInto(main, path);
    // Both calls are outside a period without days, yet they are listed and counted because the
    // rules are off.
    QCOMPARE(daten->lvwGespr->Count(), 2);
    QCOMPARE(daten->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
    // The phrase shared by the tip and the picture, kept once so that the two are held to the same
    // words.
    const QString noDay = QStringLiteral("umfasst keinen Tag, da er nicht nach seinem ersten Tag endet");
    QCOMPARE(tipOf(daten->descSumme),
             QStringLiteral("Der Zeitraum vom 01.10.2004 bis 01.10.2004 ") + noDay
                 + QStringLiteral("; eine Hochrechnung gibt es nicht.\n"
                                  "Im Zeitraum gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).\n"
                                  "Außerhalb des Zeitraums gezählt: 2 Gespräche, 15 Minuten (hier nicht mitgerechnet)."));
    openVerlauf(main, [&noDay](frmVerlauf *dlg) {
        QCOMPARE(dlg->lblInfo->text(),
                 QStringLiteral("Der Zeitraum vom 01.10.2004 bis 01.10.2004 ") + noDay
                     + QStringLiteral(". Außerhalb des Zeitraums gezählt: 2 Gespräche, 15 Minuten (nicht im Bild). "
                                      "Heute ist der 15.10.2004."));
        QCOMPARE(dlg->chart()->title(), QStringLiteral("Der Zeitraum umfasst keinen Tag."));
    });
    // The rows of the same window, under the rule for calls outside the period.
    main.Options()->chkOutside->SetValue(1);
    importInto(main, path);
    QCOMPARE(daten->lvwGespr->Count(), 4);
    // The word order differs from the phrase above because it stands in a relative clause here, so
    // it is compared separately.
    const QString reason = daten->lvwGespr->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(reason.contains(QStringLiteral("der keinen Tag umfasst, da er nicht nach seinem ersten Tag endet")),
             qPrintable(reason));
}

// A long list is counted in slices after its import; the tip, the description
// and the picture all come to the same count.
void tst_projection::longListCountedWhileIdle()
{
    QTemporaryDir dir;
    QByteArray content = kHeader;
    // Spreads the calls over the 1st to the 9th, all full days before the 15th. Every third call
    // lasts a minute and the others none: 40,000 / 3 gives 13,333 minutes.
    for (int i = 1; i <= 40000; ++i)
        content += callLine(i, "0" + QByteArray::number(1 + (i - 1) % 9) + ".10.04", i % 3 == 0 ? 1 : 0);
    const QString path = writeFile(dir, content);
    frmMain main;
    rulesOff(main);
    quickImport(main, path);
    frmDaten *daten = main.Daten();
    QCOMPARE(daten->lvwGespr->Count(), 40000);
    const QString expected = projectionOf(main, d(15));
    QVERIFY2(expected.contains(QStringLiteral("Grundlage: 13.333 Minuten in 14 von 31 Tagen")), qPrintable(expected));
    // Lets the event loop run until the idle count has reached the labels. The limit of 100 rounds
    // makes a count that never finishes end in a failed comparison below instead of a hanging
    // test.
    for (int i = 0; i < 100 && daten->lblRemaining->accessibleDescription() != expected; ++i)
        QCoreApplication::processEvents();
    for (QLabel *label : projectionLabels(daten))
        QCOMPARE(label->accessibleDescription(), expected);
    QCOMPARE(tipOf(daten->lblSumme), expected);
    // A second import into the window, and at once the tip: counted afresh, whole.
    importInto(main, path);
    QCOMPARE(daten->lvwGespr->Count(), 80000);
    // No events are processed between the import and this tip, so the idle count cannot have
    // finished; the tip must neither show the old figures nor a part of the new ones.
    QCOMPARE(tipOf(daten->descRemaining), projectionOf(main, d(15)));
    // Twice 13,333. The figure in the text is written with a point between the thousands.
    QVERIFY(projectionOf(main, d(15)).contains(QStringLiteral("Grundlage: 26.666 Minuten in 14 von 31 Tagen")));
}

void tst_projection::noTooltipBeforeAnyImport()
{
    frmMain main;
    frmDaten *daten = main.Daten();
    // The window exists but has no calls yet; tip and description must be empty, not a projection
    // of 0 minutes.
    QCOMPARE(daten->lblSumme->toolTip(), QString());
    QCOMPARE(daten->lblRemaining->accessibleDescription(), QString());
}

void tst_projection::tooltipFollowsToday()
{
    // The window stays open past the period's end: the next look at the tip tells the final figures.
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    frmDaten *daten = main.Daten();
    QVERIFY(daten->lblSumme->toolTip().startsWith(QStringLiteral("Hochrechnung")));
    // Changing the day alone tells the labels nothing; the new text comes with the tooltip event
    // sent below.
    SetTodayForTesting(d(1, 11));
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), daten->lblSumme->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(daten->lblSumme, &tip);
    QVERIFY(daten->lblSumme->toolTip().startsWith(QStringLiteral("Der Zeitraum ist am 31.10.2004 zu Ende gegangen.")));
    // The event went to one label only, yet the description of another has changed too: a look at
    // one tip renews all of them.
    QCOMPARE(daten->lblRemaining->accessibleDescription(), daten->lblSumme->toolTip());
}

void tst_projection::windowKeepsItsTexts()
{
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    frmDaten *daten = main.Daten();
    // The figure is built from the main window's own 16-bit sum, so the label must show that sum
    // and not the projection's count of the period.
    QCOMPARE(daten->lblSumme->text(), Int16ToText(main.ZeitSumme) + QStringLiteral(" Minuten"));
    QCOMPARE(daten->barMinuten->toolTip(),
             QStringLiteral("Zeigt Ihnen graphisch den Fortschritt Ihrer Gesprächsminuten innerhalb des "
                            "Abrechnungszeitraumes an."));
    QCOMPARE(daten->lblNeg->toolTip(), daten->barMinuten->toolTip());
    QCOMPARE(daten->barZeitraum->toolTip(),
             QStringLiteral("Zeigt Ihnen graphisch den zeitlichen Fortschritt des aktuellen Abrechnungszeitraumes an."));
    QCOMPARE(daten->shpOver->toolTip(), daten->barZeitraum->toolTip());
    // The casts give the list one element type; the three widgets are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(daten->descRemTage), static_cast<QWidget *>(daten->lblRemTage),
                       static_cast<QWidget *>(daten->lvwGespr)})
        QCOMPARE(w->toolTip(), QString());
    // The captions carry the projection of their values, and nothing else.
    QCOMPARE(daten->descSumme->toolTip(), daten->lblSumme->toolTip());
    QCOMPARE(daten->descRemaining->toolTip(), daten->lblRemaining->toolTip());
    QCOMPARE(daten->descSumme->text(), QStringLiteral("Summe:"));
    QCOMPARE(daten->descRemaining->text(), QStringLiteral("Verbleibende Minuten:"));
    // The menu stays as it was: no item of the list's menu is in it.
    for (QAction *a : main.menuBar()->actions())
        QVERIFY(!a->text().contains(QStringLiteral("Verlauf")));
}

void tst_projection::verlaufOpensModalFromListMenu()
{
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    QVERIFY(extras);
    QStringList items;
    // Separators have no text worth comparing and are written as "-", so their places are checked
    // along with the items.
    for (QAction *a : extras->mnuListe->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The whole menu in order. The ampersands mark the access keys and are part of the text that
    // QAction returns.
    QCOMPARE(items, QStringList({"&Kopieren", "&Alle Zeilen kopieren", "Speichern &unter...", "-", "&Verlauf...", "-",
                                 "Bericht &drucken...", "Bericht als &PDF speichern..."}));

    const int shown = openVerlauf(main, [&main](frmVerlauf *dlg) {
        QCOMPARE(dlg->parentWidget(), &main);
        QCOMPARE(dlg->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Verlauf des Abrechnungszeitraumes"));
        // The responder is called with the window already shown, which is what lets the other
        // tests read its chart and texts there.
        QVERIFY(dlg->isVisible());
    });
    QCOMPARE(shown, 1);
}

// The picture's library is loaded when the picture is first opened; where it
// is missing, the user is told, and nothing else happens.
void tst_projection::verlaufWithoutItsLibrary_saysSo()
{
    frmMain main;
    quickImport(main, QfTest::ExampleFile());
    // Set after the import and before the menu action. An earlier test may have opened the picture
    // already, so the new path has to take effect for the next opening all the same.
    SetVerlaufLibraryForTesting(QStringLiteral("/nonexistent/libqf_verlauf.so"));
    QStringList said;
    // Records style, title and text in one string, so a single comparison covers all three, and
    // the list shows that exactly one message came.
    SetMsgBoxResponder([&said](const QString &prompt, int style, const QString &title) {
        said << QString::number(style) + QLatin1Char(' ') + title + QStringLiteral(": ") + prompt;
        return 1;
    });
    int shown = 0;
    // Replaces the usual responder by a bare counter: no window of any kind may be shown modally
    // when the library is missing.
    SetModalResponder([&shown](QWidget *) { ++shown; });
    main.Daten()->findChild<DatenExtras *>()->mnuVerlauf->trigger();
    // Put back before the checks below, since a failing check leaves the test at once and cleanup
    // does not restore this path; later tests would then find no library.
    SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));
    QCOMPARE(shown, 0);
    QCOMPARE(said, QStringList{QStringLiteral(
                       "16 Verlauf: Der Verlauf kann nicht angezeigt werden: seine Bibliothek fehlt.")});
    // Found again, it opens.
    QCOMPARE(openVerlauf(main, [](frmVerlauf *) {}), 1);
}

// The line for today belongs in the picture only when today lies in the period; the figures must
// be the same in all three rows.
void tst_projection::verlaufShowsPeriodFigures_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("todayMarked");
    QTest::newRow("today inside") << d(15) << true;
    QTest::newRow("today after the period") << d(5, 11) << false;
    QTest::newRow("today before the period") << d(5, 9) << false;
}

void tst_projection::verlaufShowsPeriodFigures()
{
    QFETCH(QDate, today);
    QFETCH(bool, todayMarked);
    SetTodayForTesting(today);
    QTemporaryDir dir;
    // 10 + 5 minutes on the 1st, 7 on the 3rd, 4 a day after the period, and a grey call.
    const QString path = writeFile(dir, kHeader + callLine(1, "01.10.04", 10) + callLine(2, "01.10.04", 5)
                                            + callLine(3, "03.10.04", 7) + callLine(4, "01.11.04", 4)
                                            + callLine(5, "02.10.04", 9, "0"));
    frmMain main;
    rulesOff(main);
    // Must follow rulesOff, which clears it. The other rules stay off, so the call after the
    // period still counts in the window's sum.
    main.Options()->chkNoEinh->SetValue(1); // no charge unit: call 5 is grey
    quickImport(main, path);
    // 10 + 5 + 7 + 4 = 26; the 9 minutes of the grey call are left out.
    QCOMPARE(main.ZeitSumme, qint16(26));

    openVerlauf(main, [todayMarked](frmVerlauf *dlg) {
        QLineSeries *sum = seriesNamed(dlg, QStringLiteral("Summe"));
        QLineSeries *allowance = seriesNamed(dlg, QStringLiteral("Kontingent"));
        QLineSeries *pace = seriesNamed(dlg, QStringLiteral("Gleichmäßiger Verbrauch"));
        QVERIFY(sum && allowance && pace);
        // The curve adds up the days, so its last point is the total of the period: 26 less the 4
        // minutes dated 01.11.
        QCOMPARE(sum->at(sum->count() - 1).y(), 22.0); // the call after the period is not in the picture
        // The allowance is a level line between two points, both at 120 minutes.
        QCOMPARE(allowance->at(0).y(), 120.0);
        QCOMPARE(allowance->at(1).y(), 120.0);
        // The even pace is a straight line from 0 to the whole allowance, to be compared with the
        // curve of the sum.
        QCOMPARE(pace->at(0).y(), 0.0);
        QCOMPARE(pace->at(1).y(), 120.0);
        QCOMPARE(seriesNamed(dlg, QStringLiteral("Heute")) != nullptr, todayMarked);
        const QString info = dlg->lblInfo->text();
        QVERIFY2(info.startsWith(QStringLiteral("Gezählt vom 01.10.2004 bis 31.10.2004: 22 Minuten an 2 Tagen von 31; "
                                                "Kontingent 120 Minuten. Außerhalb des Zeitraums gezählt: 1 Gespräch, "
                                                "4 Minuten (nicht im Bild).")),
                 qPrintable(info));
        // The match is case-sensitive and includes the full stop, so the sentence beginning
        // "Außerhalb des Zeitraums gezählt" does not satisfy it; only the remark that today is
        // outside does.
        QCOMPARE(info.contains(QStringLiteral("außerhalb des Zeitraums.")), !todayMarked);
        // The chart cannot be read aloud, so its description must be the text shown beside it.
        QCOMPARE(dlg->chtVerlauf->accessibleDescription(), info);
    });
}

void tst_projection::verlaufOfEmptyWindow()
{
    frmMain main;
    // No import takes place, so the period is given directly. With no calls the text has no
    // sentence about calls outside it, unlike the one-day test above.
    main.Von = d(1);
    main.Bis = d(1);
    main.Daten();
    const int shown = openVerlauf(main, [](frmVerlauf *dlg) {
        QCOMPARE(dlg->lblInfo->text(), QStringLiteral("Der Zeitraum vom 01.10.2004 bis 01.10.2004 umfasst keinen Tag, da "
                                                      "er nicht nach seinem ersten Tag endet. Heute ist der 15.10.2004."));
    });
    // The text is compared inside the responder; without this count the test would also pass if
    // the picture never opened.
    QCOMPARE(shown, 1);
}

// The test class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included after it.
QF_TEST_MAIN(tst_projection)
#include "tst_projection.moc"
