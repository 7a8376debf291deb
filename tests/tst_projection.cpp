/*
 * Tests how counted minutes are projected to the end of an accounting period, first as plain
 * functions and then in the program's windows. The function tests feed dates and sums straight in.
 * The window tests build a frmMain, mostly run a QuickImport through a scripted file dialog, and
 * read the labels' tips or the series of the picture. Today's date and the dialog responders are
 * shared by the whole program, so init sets the date before each test and cleanup resets both
 * after it.
 */
#include "qftest.h"
#include "support/calllines.h"

#include "app/frmMain.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/frmVerlauf.h"
#include "period/projection.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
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
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {

// Builds one call line by padding the fields to their columns. Entry 1 with 5 minutes gives ten
// spaces and "1", and the duration "05:00,00". Padding does not shorten, so 100 minutes or more
// would widen the duration field.
QByteArray callLine(int entry, const QByteArray &date, int minutes, const QByteArray &units = "1")
{
    return QfTest::CallLine({QByteArray::number(entry).rightJustified(11), "03023125117", date, "12:00:00",
                             units.rightJustified(5), QByteArray::number(minutes).rightJustified(2, '0') + ":00,00",
                             QByteArray("0,06").rightJustified(8)})
           + "\r\n";
}

const QByteArray kHeader = "PhoneMaster\r\nNr.\r\n" + QByteArray(112, '-') + "\r\n";

// The defaults put a bare day into October 2004, so d(15) is 15.10.2004 and d(30, 9) is the day
// before the period most rows use.
QDate d(int day, int month = 10, int year = 2004)
{
    return QDate(year, month, day);
}

// Imports the file as a QuickImport chosen in the file dialog.
void quickImport(frmMain &main, const QString &path)
{
    // The path is captured by value. The import runs inside trigger(), so the responder can be
    // taken away straight afterwards.
    CommonDialog::SetResponder([path](const CommonDialog &) { return path; });
    main.mnuQuick->trigger();
    CommonDialog::SetResponder({});
}

// The temporary folder is deleted together with dir, so dir has to live until the import has read
// the file.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    return QfTest::WriteTestFile(dir.filePath(QStringLiteral("calls.txt")), content);
}

// Has to run before the import, so that no rule drops a call of a test file. A test that needs one
// rule switches it on again afterwards.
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
    // Counts before the cast, so a modal window of another kind is counted too. The look runs
    // inside trigger() while the dialog is open, and it must not keep the pointer beyond that.
    int shown = 0;
    SetModalResponder([&](QWidget *w) {
        ++shown;
        auto *dlg = qobject_cast<frmVerlauf *>(w);
        QVERIFY(dlg);
        look(dlg);
    });
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    extras->mnuVerlauf->trigger();
    SetModalResponder({});
    return shown;
}

// Compares just the beginning, so a name may go on with figures or a date. The first match wins.
// Null means that no such series exists, which is how a test sees that today is not marked.
QLineSeries *seriesNamed(frmVerlauf *dlg, const QString &prefix)
{
    for (QAbstractSeries *s : dlg->chart()->series()) {
        if (s->name().startsWith(prefix))
            return qobject_cast<QLineSeries *>(s);
    }
    return nullptr;
}

} // namespace

class tst_projection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void periodAndElapsedDays_data();
    void periodAndElapsedDays();
    void projection_data();
    void projection();
    void projectionNeverNegativeOrAbsurd();
    void minutesPerDay();

    void tooltipAfterImport_data();
    void tooltipAfterImport();
    void noTooltipBeforeAnyImport();
    void tooltipFollowsToday();
    void windowKeepsItsTexts();

    void verlaufOpensModalFromListMenu();
    void verlaufWithoutItsLibrary_saysSo();
    void verlaufShowsPeriodFigures_data();
    void verlaufShowsPeriodFigures();
    void verlaufOfEmptyWindow();
};

// The fixed day makes the results independent of the clock, and the emptied store gives the tariff
// of 120 minutes that the expected texts name.
void tst_projection::init()
{
    QfTest::ClearSettingsStore();
    SetTodayForTesting(d(15));
}

// Runs after a failed test as well. A check that fails leaves the test at once, and a responder
// still installed would hold references to that test's local variables.
void tst_projection::cleanup()
{
    SetModalResponder({});
    SetMsgBoxResponder({});
    CommonDialog::SetResponder({});
    SetTodayForTesting(QDate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both ends of the period count as days, while today does not count as elapsed: on the 15th of a
// period that began on the 1st, 14 full days have passed.
void tst_projection::periodAndElapsedDays_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("elapsed");
    QTest::newRow("first day: nothing passed") << d(1) << d(31) << d(1) << qint64(31) << qint64(0);
    QTest::newRow("second day: one full day") << d(1) << d(31) << d(2) << qint64(31) << qint64(1);
    QTest::newRow("last day") << d(1) << d(31) << d(31) << qint64(31) << qint64(30);
    QTest::newRow("day after: all passed") << d(1) << d(31) << d(1, 11) << qint64(31) << qint64(31);
    QTest::newRow("long after: never more than the period") << d(1) << d(31) << d(1, 1, 2010) << qint64(31) << qint64(31);
    QTest::newRow("before: never below 0") << d(1) << d(31) << d(30, 9) << qint64(31) << qint64(0);
    QTest::newRow("one-day period") << d(1) << d(1) << d(1) << qint64(1) << qint64(0);
    // Counting both ends would give -3 days here; the expected length is 0.
    QTest::newRow("last day before first: no day") << d(5) << d(1) << d(3) << qint64(0) << qint64(0);
    // 31 January to 28 February is 1 + 28 = 29 days. In 2004 the next day is 29 February, so the
    // period is over by then.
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

// The projection is minutes times period days divided by elapsed days, rounded. The text compares
// it with the allowance and names the days it rests on. Rows without a projection expect the
// reason and the sum counted so far instead.
void tst_projection::projection_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("projected"); // -1: none
    QTest::addColumn<QString>("text");

    QTest::newRow("over the allowance") << qint64(100) << qint64(120) << d(1) << d(31) << d(11) << qint64(310)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 310 Minuten, 190 Minuten über dem Kontingent\n"
           "Grundlage: 100 Minuten in 10 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // 50 * 31 / 14 is 110.7, rounded to 111, which is 129 below 240.
    QTest::newRow("under the allowance, rounded") << qint64(50) << qint64(240) << d(1) << d(31) << d(15) << qint64(111)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 111 Minuten, 129 Minuten unter dem Kontingent\n"
           "Grundlage: 50 Minuten in 14 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("exactly the allowance") << qint64(60) << qint64(120) << d(1) << d(30) << d(16) << qint64(120)
        << "Hochrechnung bis 30.10.2004 bei gleichem Verbrauch: etwa 120 Minuten, genau das Kontingent\n"
           "Grundlage: 60 Minuten in 15 von 30 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("nothing yet on the second day") << qint64(0) << qint64(120) << d(1) << d(31) << d(2) << qint64(0)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 0 Minuten, 120 Minuten unter dem Kontingent\n"
           "Grundlage: 0 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // 1 * 31 / 30 is 1.03 and rounds to 1, which also needs the singular "Minute".
    QTest::newRow("one minute, last day") << qint64(1) << qint64(1) << d(1) << d(31) << d(31) << qint64(1)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 1 Minute, genau das Kontingent\n"
           "Grundlage: 1 Minute in 30 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    // The plain rate would give 30000 * 31 = 930000. A day has 1440 minutes and 30 days are left,
    // today included, so the limit is 30000 + 43200 = 73200. The text then says "höchstens"
    // instead of "etwa".
    QTest::newRow("more than a day of calls a day: capped") << qint64(30000) << qint64(120) << d(1) << d(31) << d(2)
        << qint64(30000 + 1440 * 30)
        << "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: höchstens 73200 Minuten, 73080 Minuten über dem "
           "Kontingent\nGrundlage: 30000 Minuten in 1 von 31 Tagen (der heutige Tag zählt ab morgen mit).";
    QTest::newRow("first day: what is known") << qint64(12) << qint64(120) << d(1) << d(31) << d(1) << qint64(-1)
        << "Heute ist der erste Tag des Zeitraums bis 31.10.2004; eine Hochrechnung gibt es ab dem 02.10.2004.\n"
           "Bisher gezählt: 12 Minuten, noch 108 Minuten im Kontingent (120 Minuten).";
    QTest::newRow("not begun yet") << qint64(0) << qint64(120) << d(1) << d(31) << d(30, 9) << qint64(-1)
        << "Der Zeitraum beginnt erst am 01.10.2004; eine Hochrechnung gibt es ab dem 02.10.2004.\n"
           "Bisher gezählt: 0 Minuten, noch 120 Minuten im Kontingent (120 Minuten).";
    QTest::newRow("over: the final figures") << qint64(310) << qint64(120) << d(1) << d(31) << d(1, 11) << qint64(-1)
        << "Der Zeitraum ist am 31.10.2004 zu Ende gegangen.\n"
           "Bisher gezählt: 310 Minuten, 190 Minuten über dem Kontingent (120 Minuten).";
    QTest::newRow("one-day period, that day") << qint64(120) << qint64(120) << d(1) << d(1) << d(1) << qint64(-1)
        << "Der Zeitraum umfasst nur den 01.10.2004; für einen einzigen Tag gibt es keine Hochrechnung.\n"
           "Bisher gezählt: 120 Minuten, das Kontingent ist genau aufgebraucht (120 Minuten).";
    // Today is past the end here too, but the reason about the single day comes before the one
    // about a finished period.
    QTest::newRow("one-day period, later") << qint64(5) << qint64(120) << d(1) << d(1) << d(15) << qint64(-1)
        << "Der Zeitraum umfasst nur den 01.10.2004; für einen einzigen Tag gibt es keine Hochrechnung.\n"
           "Bisher gezählt: 5 Minuten, noch 115 Minuten im Kontingent (120 Minuten).";
    QTest::newRow("last day before first") << qint64(5) << qint64(120) << d(5) << d(1) << d(3) << qint64(-1)
        << "Der Zeitraum vom 05.10.2004 bis 01.10.2004 enthält keinen Tag; eine Hochrechnung gibt es nicht.\n"
           "Bisher gezählt: 5 Minuten, noch 115 Minuten im Kontingent (120 Minuten).";
    // A negative sum leaves more than the allowance: 120 - (-5) = 125.
    QTest::newRow("negative sum: no projection") << qint64(-5) << qint64(120) << d(1) << d(31) << d(15) << qint64(-1)
        << "Für diese Summe gibt es keine Hochrechnung.\n"
           "Bisher gezählt: -5 Minuten, noch 125 Minuten im Kontingent (120 Minuten).";
    // Without valid dates there is neither a projection nor a text.
    QTest::newRow("no date known") << qint64(5) << qint64(120) << QDate() << QDate() << d(15) << qint64(-1) << QString();
}

void tst_projection::projection()
{
    QFETCH(qint64, minutes);
    QFETCH(qint64, allowance);
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(qint64, projected);
    QFETCH(QString, text);
    const std::optional<Projection> p = ProjectedMinutes(minutes, von, bis, today);
    QCOMPARE(p ? p->Minutes : qint64(-1), projected);
    QCOMPARE(ProjectionText(minutes, allowance, von, bis, today), text);
}

void tst_projection::projectionNeverNegativeOrAbsurd()
{
    // Looks for a minus sign directly before a digit. The texts write dates with dots, so a date
    // cannot match by accident.
    const QRegularExpression negative(QStringLiteral("-\\d"));
    const QDate von = d(1);
    for (qint64 length = 1; length <= 62; ++length) {
        const QDate bis = von.addDays(length - 1);
        // Starts two days before the period and ends two days after it, so each length also meets
        // the cases not begun and over.
        for (QDate today = von.addDays(-2); today <= bis.addDays(2); today = today.addDays(1)) {
            for (qint64 minutes : {qint64(0), qint64(1), qint64(37), qint64(32767)}) {
                const auto p = ProjectedMinutes(minutes, von, bis, today);
                if (p) {
                    // A projection exists from the second day up to and including the last one, so
                    // a period of one day never has one.
                    QVERIFY(today > von && today <= bis);
                    QVERIFY(p->Minutes >= minutes);
                    // Today counts among the days left, hence the + 1: on the 2nd of a period up
                    // to the 31st, 29 + 1 = 30 days remain.
                    QVERIFY(p->Minutes <= minutes + 1440 * (today.daysTo(bis) + 1));
                }
                const QString text = ProjectionText(minutes, 120, von, bis, today);
                QVERIFY2(!text.isEmpty(), qPrintable(today.toString()));
                QVERIFY2(!negative.match(text).hasMatch(), qPrintable(text));
            }
        }
    }
    // The widest period the date pickers allow, from its second day.
    const auto wide = ProjectedMinutes(32767, QDate(1601, 1, 1), QDate(9999, 12, 31), QDate(1601, 1, 2));
    // The period has about three million days. Both 32767 times that number and the limit of 1440
    // minutes a day, about 4.4 thousand million, are beyond 32 bits, so the sum has to be worked
    // out in 64.
    QVERIFY(wide);
    QVERIFY(wide->Capped);
    QVERIFY(wide->Minutes > 32767);
}

void tst_projection::minutesPerDay()
{
    // The two calls of the 1st add up to 15, and the call of 0 minutes still gives its day an
    // entry. The calls of 30.09., 01.11. and the one without a date are outside: 3 + 4 + 2 = 9
    // minutes in 3 calls.
    const std::vector<CountedCall> calls = {
        {d(1), 10}, {d(1), 5}, {d(31), 7}, {d(30, 9), 3}, {d(1, 11), 4}, {QDate(), 2}, {d(15), 0},
    };
    const DayMinutes days = MinutesPerDay(calls, d(1), d(31));
    const std::map<QDate, qint64> expected = {{d(1), 15}, {d(15), 0}, {d(31), 7}};
    QCOMPARE(days.PerDay, expected);
    QCOMPARE(days.InsideMinutes, qint64(22));
    QCOMPARE(days.OutsideMinutes, qint64(9));
    QCOMPARE(days.OutsideCalls, 3);
}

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
    // Replaces the day set by init, and has to come before the import that fills the labels.
    SetTodayForTesting(today);
    frmMain main;
    quickImport(main, QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT"));
    frmDaten *daten = main.Daten();
    // The wording itself is checked in projection(), so this test compares the labels with the
    // function's own result. The row's beginning makes sure that the intended case was reached.
    const QString expected = ProjectionText(main.ZeitSumme, main.quotafon, main.Von, main.Bis, today);
    QVERIFY2(expected.startsWith(begins), qPrintable(expected));
    for (QLabel *label : {daten->lblSumme, daten->lblRemaining}) {
        QCOMPARE(label->toolTip(), expected);
        QCOMPARE(label->accessibleDescription(), expected);
    }
}

void tst_projection::noTooltipBeforeAnyImport()
{
    frmMain main;
    frmDaten *daten = main.Daten();
    QCOMPARE(daten->lblSumme->toolTip(), QString());
    QCOMPARE(daten->lblRemaining->accessibleDescription(), QString());
}

void tst_projection::tooltipFollowsToday()
{
    // The window stays open past the period's end: the next look at the tip tells the final figures.
    frmMain main;
    quickImport(main, QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT"));
    frmDaten *daten = main.Daten();
    QVERIFY(daten->lblSumme->toolTip().startsWith(QStringLiteral("Hochrechnung")));
    SetTodayForTesting(d(1, 11));
    // Changing the date sends the window nothing, so the test sends the event that resting the
    // mouse would cause. sendEvent returns after the label has handled it, so the new tip can be
    // read at once.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), daten->lblSumme->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(daten->lblSumme, &tip);
    QVERIFY(daten->lblSumme->toolTip().startsWith(QStringLiteral("Der Zeitraum ist am 31.10.2004 zu Ende gegangen.")));
    // The label that was not pointed at has to follow too.
    QCOMPARE(daten->lblRemaining->accessibleDescription(), daten->lblSumme->toolTip());
}

void tst_projection::windowKeepsItsTexts()
{
    frmMain main;
    quickImport(main, QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT"));
    frmDaten *daten = main.Daten();
    QCOMPARE(daten->lblSumme->text(), Int16ToText(main.ZeitSumme) + QStringLiteral(" Minuten"));
    QCOMPARE(daten->barMinuten->toolTip(),
             QStringLiteral("Zeigt Ihnen graphisch den Fortschritt Ihrer Gesprächsminuten innerhalb des "
                            "Abrechnungszeitraumes an."));
    QCOMPARE(daten->lblNeg->toolTip(), daten->barMinuten->toolTip());
    QCOMPARE(daten->barZeitraum->toolTip(),
             QStringLiteral("Zeigt Ihnen graphisch den zeitlichen Fortschritt des aktuellen Abrechnungszeitraumes an."));
    QCOMPARE(daten->shpOver->toolTip(), daten->barZeitraum->toolTip());
    // The casts give the list one element type, since the widgets are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(daten->descSumme), static_cast<QWidget *>(daten->descRemaining),
                       static_cast<QWidget *>(daten->lblRemTage), static_cast<QWidget *>(daten->lvwGespr)})
        QCOMPARE(w->toolTip(), QString());
    // The menu stays as it was: no item of the list's menu is in it.
    for (QAction *a : main.menuBar()->actions())
        QVERIFY(!a->text().contains(QStringLiteral("Verlauf")));
}

void tst_projection::verlaufOpensModalFromListMenu()
{
    frmMain main;
    quickImport(main, QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT"));
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    QVERIFY(extras);
    QStringList items;
    // Separators have no useful text, so they are written as "-" and the comparison covers the
    // grouping as well as the order.
    for (QAction *a : extras->mnuListe->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, QStringList({"&Kopieren", "&Alle Zeilen kopieren", "Speichern &unter...", "-", "&Verlauf...", "-",
                                 "Bericht &drucken...", "Bericht als &PDF speichern..."}));

    const int shown = openVerlauf(main, [&main](frmVerlauf *dlg) {
        QCOMPARE(dlg->parentWidget(), &main);
        QCOMPARE(dlg->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Verlauf des Abrechnungszeitraumes"));
        QVERIFY(dlg->isVisible());
    });
    QCOMPARE(shown, 1);
}

// The picture's library is loaded when the picture is first opened; where it
// is missing, the user is told, and nothing else happens.
void tst_projection::verlaufWithoutItsLibrary_saysSo()
{
    frmMain main;
    quickImport(main, QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT"));
    SetVerlaufLibraryForTesting(QStringLiteral("/nonexistent/libqf_verlauf.so"));
    QStringList said;
    SetMsgBoxResponder([&said](const QString &prompt, int style, const QString &title) {
        // Joins style, title and prompt into one string, so a single comparison checks all three.
        said << QString::number(style) + QLatin1Char(' ') + title + QStringLiteral(": ") + prompt;
        return 1;
    });
    int shown = 0;
    SetModalResponder([&shown](QWidget *) { ++shown; });
    main.Daten()->findChild<DatenExtras *>()->mnuVerlauf->trigger();
    // Put back before the first check. A failing check leaves the test at once, and cleanup does
    // not restore this path, so later tests would miss the library.
    SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));
    QCOMPARE(shown, 0);
    QCOMPARE(said, QStringList{QStringLiteral(
                       "16 Verlauf: Der Verlauf kann nicht angezeigt werden: seine Bibliothek fehlt.")});
    // Found again, it opens.
    QCOMPARE(openVerlauf(main, [](frmVerlauf *) {}), 1);
}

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
    // With the other rules off, the missing charge unit is the one reason a call can be dropped.
    // Both settings have to be made before the import.
    rulesOff(main);
    main.Options()->chkNoEinh->SetValue(1); // no charge unit: call 5 is grey
    quickImport(main, path);
    // 10 + 5 + 7 + 4: the grey call's 9 minutes are left out, but the call after the period is
    // still in this sum, unlike in the picture.
    QCOMPARE(main.ZeitSumme, qint16(26));

    openVerlauf(main, [todayMarked](frmVerlauf *dlg) {
        QLineSeries *sum = seriesNamed(dlg, QStringLiteral("Summe"));
        QLineSeries *allowance = seriesNamed(dlg, QStringLiteral("Kontingent"));
        QLineSeries *pace = seriesNamed(dlg, QStringLiteral("Gleichmäßiger Verbrauch"));
        QVERIFY(sum && allowance && pace);
        QCOMPARE(sum->at(sum->count() - 1).y(), 22.0); // the call after the period is not in the picture
        // The allowance is a level line at 120, while the even pace climbs from 0 to 120 across
        // the period.
        QCOMPARE(allowance->at(0).y(), 120.0);
        QCOMPARE(allowance->at(1).y(), 120.0);
        QCOMPARE(pace->at(0).y(), 0.0);
        QCOMPARE(pace->at(1).y(), 120.0);
        QCOMPARE(seriesNamed(dlg, QStringLiteral("Heute")) != nullptr, todayMarked);
        const QString info = dlg->lblInfo->text();
        QVERIFY2(info.startsWith(QStringLiteral("Gezählt vom 01.10.2004 bis 31.10.2004: 22 Minuten an 2 Tagen von 31; "
                                                "Kontingent 120 Minuten. Außerhalb des Zeitraums gezählt: 1 Gespräch, "
                                                "4 Minuten (nicht im Bild).")),
                 qPrintable(info));
        // The case of the first letter and the full stop matter: the earlier "Außerhalb des
        // Zeitraums gezählt" must not match, only the closing remark that today is not in the
        // period.
        QCOMPARE(info.contains(QStringLiteral("außerhalb des Zeitraums.")), !todayMarked);
        QCOMPARE(dlg->chtVerlauf->accessibleDescription(), info);
    });
}

void tst_projection::verlaufOfEmptyWindow()
{
    frmMain main;
    // The period is set by hand because nothing is imported, and it is set before the period
    // window is asked for.
    main.Von = d(1);
    main.Bis = d(1);
    main.Daten();
    const int shown = openVerlauf(main, [](frmVerlauf *dlg) {
        QCOMPARE(dlg->lblInfo->text(), QStringLiteral("Gezählt vom 01.10.2004 bis 01.10.2004: 0 Minuten an 0 Tagen von 1; "
                                                      "Kontingent 120 Minuten. Heute ist der 15.10.2004, außerhalb des "
                                                      "Zeitraums."));
    });
    // The texts are checked inside the callback, so without this count a dialog that never opened
    // would pass unnoticed.
    QCOMPARE(shown, 1);
}

QF_TEST_MAIN(tst_projection)
#include "tst_projection.moc"
