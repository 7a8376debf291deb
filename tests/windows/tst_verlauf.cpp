/*
 * Checks how a period's call minutes become bars, date labels, scales, a running sum and a
 * projection, first in the calculating functions and then in the frmVerlauf dialog that draws
 * them. The helpers turn short lists of dates and minutes into calls, MinutesPerDay sums these
 * into DayMinutes, and the result goes either straight to a function or, wrapped in VerlaufData,
 * to a dialog. Places along the time axis are counted in days from the start of the first day, so
 * a day's middle lies at its offset plus one half. The dialog tests find series by name and axes
 * by side, so the German wording is part of what is checked. Tests that measure pixels first wait
 * until the window is exposed, because the layout is not settled before that.
 */
#include "qftest.h"

#include "period/frmVerlauf.h"
#include "period/verlaufaxis.h"
#include "vb/text.h"

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>

#include <memory>

using Calls = std::vector<CountedCall>;
using Ticks = QStringList;
// The test tables keep their cells as QVariant, so a type of our own must be known to Qt's
// meta-type system before addColumn and QFETCH can carry it. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(DayMinutes)
Q_DECLARE_METATYPE(BinSize)

namespace {

// The defaults make October 2004 the usual test month, which has 31 days and begins on a Friday:
// d(15) is 15.10.2004 and d(1, 3) is 01.03.2004. The expected texts and Mondays further down
// depend on these defaults.
QDate d(int day, int month = 10, int year = 2004)
{
    return QDate(year, month, day);
}

// A few calls on the given days, their minutes split over `calls` calls.
DayMinutes days(const QDate &von, const QDate &bis, std::initializer_list<std::tuple<QDate, qint64, int>> list)
{
    Calls calls;
    for (const auto &[day, minutes, count] : list) {
        // The first call takes the remainder of the division, so the parts add up to the given
        // minutes exactly. 39958 minutes in 100 calls become one call of 457 and 99 of 399. A
        // count of 0 adds no call and never reaches the division.
        for (int i = 0; i < count; ++i)
            calls.push_back({day, minutes / count + (i == 0 ? minutes % count : 0)});
    }
    return MinutesPerDay(calls, von, bis);
}

// One call of `minutes` on every day of the period.
DayMinutes everyDay(const QDate &von, const QDate &bis, qint64 minutes)
{
    Calls calls;
    // The last day is included, so a period from the 1st to the 31st gets 31 calls.
    for (QDate day = von; day <= bis; day = day.addDays(1))
        calls.push_back({day, minutes});
    return MinutesPerDay(calls, von, bis);
}

// Today is handed in instead of being read from the clock, so tests can place it before, inside or
// after the period and still get the same result on any date.
VerlaufData data(const QDate &von, const QDate &bis, const QDate &today, qint64 allowance, const DayMinutes &days)
{
    VerlaufData v;
    v.Von = von;
    v.Bis = bis;
    v.Today = today;
    v.Allowance = allowance;
    v.Days = days;
    return v;
}

// Returns the first series whose name matches exactly, or null. Callers may wrap the result in
// qobject_cast without a check of their own, since the cast passes null on, and then test the
// cast's result.
QAbstractSeries *seriesNamed(frmVerlauf *dlg, const QString &name)
{
    for (QAbstractSeries *s : dlg->chart()->series()) {
        if (s->name() == name)
            return s;
    }
    return nullptr;
}

// Null can mean two things here: no axis stands on that side, or the first one found there is not
// a QCategoryAxis. The search ends at the first axis on the side in either case.
QCategoryAxis *axisAt(frmVerlauf *dlg, Qt::Alignment where)
{
    const QList<QAbstractAxis *> axes = dlg->chart()->axes();
    for (QAbstractAxis *a : axes) {
        if (a->alignment() == where)
            return qobject_cast<QCategoryAxis *>(a);
    }
    return nullptr;
}

QStringList legendTexts(frmVerlauf *dlg)
{
    QStringList texts;
    // findChildren also descends into nested widgets, so labels are found however the legend
    // groups them. Those without text are left out, which lets a test compare wording alone and
    // see an empty list when the legend says nothing.
    for (QLabel *l : dlg->fraLegende->findChildren<QLabel *>()) {
        if (!l->text().isEmpty())
            texts << l->text();
    }
    return texts;
}

void hover(frmVerlauf *dlg, const QPoint &at)
{
    // The chart view is a scroll area, so mouse events belong to its viewport and not to the view
    // itself. Positions are therefore in viewport coordinates, the same that BarPosition returns
    // and BarAt takes.
    QWidget *viewport = dlg->chtVerlauf->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers at once and leaves ownership with the caller, so the event may live on
    // the stack and the selected bar can be checked right after the call. The real mouse pointer
    // does not move.
    QCoreApplication::sendEvent(viewport, &move);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row, so the two
// names must be changed together.
class tst_verlauf : public QObject
{
    Q_OBJECT
private slots:
    void binSize_data();
    void binSize();
    void bins_data();
    void bins();
    void binText_data();
    void binText();
    void labelsWithYear_data();
    void labelsWithYear();
    void ticks_data();
    void ticks();
    void twinScales_data();
    void twinScales();
    void crossing_data();
    void crossing();
    void sumAndProjection_data();
    void sumAndProjection();

    void dialogBarsAndDatesFollowThePeriod_data();
    void dialogBarsAndDatesFollowThePeriod();
    void dialogScalesLineUpInGermanFigures();
    void dialogShowsCrossingTintAndProjection();
    void dialogHoverAndKeysShowABar();
    void dialogResizesAndKeepsItsSize();
    void dialogFollowsThePalette_data();
    void dialogFollowsThePalette();
    void dialogLegendWrapsAndFiguresFitInALargerFont();
    void dialogOfNoDay();
};

// The rows sit on both sides of each limit: 62 days are still drawn by day and 63 by week, 371
// days (53 times 7) by week and 372 by month. Moving a limit means changing the pair of rows
// around it.
void tst_verlauf::binSize_data()
{
    QTest::addColumn<qint64>("periodDays");
    QTest::addColumn<BinSize>("size");
    QTest::newRow("a month") << qint64(31) << BinSize::Day;
    QTest::newRow("two months") << qint64(62) << BinSize::Day;
    QTest::newRow("a day more") << qint64(63) << BinSize::Week;
    QTest::newRow("a year") << qint64(365) << BinSize::Week;
    QTest::newRow("53 weeks") << qint64(371) << BinSize::Week;
    QTest::newRow("a day more than 53 weeks") << qint64(372) << BinSize::Month;
    QTest::newRow("ten years") << qint64(3653) << BinSize::Month;
}

void tst_verlauf::binSize()
{
    QFETCH(qint64, periodDays);
    QFETCH(BinSize, size);
    QCOMPARE(BinSizeFor(periodDays), size);
}

void tst_verlauf::bins_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<DayMinutes>("minutes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("probe");      // a bar to look at
    QTest::addColumn<QString>("probeText");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("lastText");

    // The probe is an index from 0, so bar 14 is the 15th. Its 30 minutes come from three calls of
    // 10, which shows that calls are counted as well as minutes.
    QTest::newRow("31 days, by day")
        << d(1) << d(31) << days(d(1), d(31), {{d(15), 30, 3}, {d(16), 1, 1}}) << 31 << 14
        << "15.10.2004: 30 Minuten, 3 Gespräche" << "01.10.2004: 0 Minuten, 0 Gespräche"
        << "31.10.2004: 0 Minuten, 0 Gespräche";
    // December gives 17 bars, from the 15th to the 31st, so index 17 is New Year's Day. Its single
    // minute and single call also ask for the singular words.
    QTest::newRow("across a year, by day")
        << d(15, 12) << d(14, 1, 2005) << days(d(15, 12), d(14, 1, 2005), {{d(1, 1, 2005), 1, 1}}) << 31 << 17
        << "01.01.2005: 1 Minute, 1 Gespräch" << "15.12.2004: 0 Minuten, 0 Gespräche"
        << "14.01.2005: 0 Minuten, 0 Gespräche";
    // 15.01.2025 is a Wednesday: a short first week, 51 whole ones, a short last.
    QTest::newRow("a year, by calendar week")
        << d(15, 1, 2025) << d(14, 1, 2026)
        << days(d(15, 1, 2025), d(14, 1, 2026), {{d(20, 1, 2025), 10, 2}, {d(26, 1, 2025), 5, 1}}) << 53 << 1
        << "20.01.2025 bis 26.01.2025: 15 Minuten, 3 Gespräche" << "15.01.2025 bis 19.01.2025: 0 Minuten, 0 Gespräche"
        << "12.01.2026 bis 14.01.2026: 0 Minuten, 0 Gespräche";
    // With 400 minutes a day the length of a month shows in its sum: 28 days give 11.200 in
    // February 2015 and 31 days give 12.400 in January.
    QTest::newRow("ten years, by calendar month")
        << d(1, 1, 2015) << d(31, 12, 2024) << everyDay(d(1, 1, 2015), d(31, 12, 2024), 400) << 120 << 1
        << "Februar 2015: 11.200 Minuten, 28 Gespräche" << "Januar 2015: 12.400 Minuten, 31 Gespräche"
        << "Dezember 2024: 12.400 Minuten, 31 Gespräche";
    // These 396 days are above the weekly limit, so the bars are months. The first and last are
    // cut by the period and must show their dates, because a bare month name would claim days
    // outside it. March 2004 to April 2005 makes 14 bars.
    QTest::newRow("months cut at the period's ends")
        << d(15, 3, 2004) << d(14, 4, 2005) << days(d(15, 3, 2004), d(14, 4, 2005), {}) << 14 << 0
        << "15.03.2004 bis 31.03.2004: 0 Minuten, 0 Gespräche" << "15.03.2004 bis 31.03.2004: 0 Minuten, 0 Gespräche"
        << "01.04.2005 bis 14.04.2005: 0 Minuten, 0 Gespräche";
}

void tst_verlauf::bins()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(DayMinutes, minutes);
    QFETCH(int, count);
    QFETCH(int, probe);
    QFETCH(QString, probeText);
    QFETCH(QString, firstText);
    QFETCH(QString, lastText);
    const std::vector<VerlaufBin> bins = VerlaufBins(minutes, von, bis);
    QCOMPARE(int(bins.size()), count);
    QCOMPARE(BinText(bins[size_t(probe)]), probeText);
    QCOMPARE(BinText(bins.front()), firstText);
    QCOMPARE(BinText(bins.back()), lastText);
    // The bars cover the period without gap or overlap, and every minute once.
    qint64 sum = 0;
    // Holds the day on which the next bar has to begin. A gap or an overlap between two bars shows
    // up as a wrong First, and after the loop the value must be the day after the period's last.
    QDate next = von;
    for (const VerlaufBin &b : bins) {
        QCOMPARE(b.First, next);
        QVERIFY(b.Last >= b.First);
        next = b.Last.addDays(1);
        sum += b.Minutes;
    }
    QCOMPARE(next, bis.addDays(1));
    QCOMPARE(sum, minutes.InsideMinutes);
    // A place within a bar finds it; before and after the period, none.
    const qreal middle = (qreal(von.daysTo(bins[size_t(probe)].First)) + qreal(von.daysTo(bins[size_t(probe)].Last))) / 2 + 0.5;
    // The middle is computed from the bar's own dates: for the week from 20.01. to 26.01.2025 in a
    // period from 15.01. the offsets are 5 and 11, so the place is 8.5. Half a day is added
    // because an offset marks the start of a day.
    QCOMPARE(BinAt(bins, von, middle), probe);
    // A value just below zero matters because plain conversion to an integer would cut -0.1 to 0
    // and wrongly find the first bar.
    QCOMPARE(BinAt(bins, von, -0.1), -1);
    // The right edge is exclusive: in a period of 31 days the places run from 0 up to but not
    // including 31, and 31 itself belongs to no bar.
    QCOMPARE(BinAt(bins, von, qreal(von.daysTo(bis) + 1)), -1);
}

void tst_verlauf::binText_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("text");
    QTest::newRow("one of each") << d(15) << d(15) << qint64(1) << 1 << "15.10.2004: 1 Minute, 1 Gespräch";
    // A bar from the first to the last day of one calendar month is written as the month's name
    // with its year. Figures from a thousand up are grouped with a point, the call count included.
    QTest::newRow("a whole month") << d(1, 3) << d(31, 3) << qint64(40000) << 1234
                                   << "März 2004: 40.000 Minuten, 1.234 Gespräche";
    // One missing day is enough to lose the month's name: from the 2nd to the 31st both dates are
    // written out.
    QTest::newRow("part of a month") << d(2) << d(31) << qint64(0) << 0
                                     << "02.10.2004 bis 31.10.2004: 0 Minuten, 0 Gespräche";
}

void tst_verlauf::binText()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(qint64, minutes);
    QFETCH(int, calls);
    QFETCH(QString, text);
    QCOMPARE(BinText(VerlaufBin{first, last, minutes, calls}), text);
}

// The year may be left out where first day, last day and today all lie in the same year. The New
// Year row has today in the first day's year and still needs it, because the period ends in the
// next one. An invalid today counts as not known and keeps the year.
void tst_verlauf::labelsWithYear_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("withYear");
    QTest::newRow("this year's month") << d(1) << d(31) << d(15) << false;
    QTest::newRow("another year's month") << d(1) << d(31) << d(2, 1, 2027) << true;
    QTest::newRow("across New Year") << d(15, 12) << d(14, 1, 2005) << d(20, 12) << true;
    QTest::newRow("today not known") << d(1) << d(31) << QDate() << true;
}

void tst_verlauf::labelsWithYear()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(bool, withYear);
    QCOMPARE(LabelsWithYear(von, bis, today), withYear);
    // The expected text follows the row's flag, so the short form without a year and the full form
    // are both covered by the same line.
    QCOMPARE(TickLabel(von, withYear), withYear ? DateToText(von) : von.toString(QStringLiteral("dd.MM.")));
}

// minGap is the least distance between two dates, in days. As it grows the ticks move from days to
// Mondays, then to months, quarters and years. The first and last day of the period stay labelled
// throughout, and a date in between that comes too close to either is dropped.
void tst_verlauf::ticks_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<bool>("withYear");
    QTest::addColumn<qreal>("minGap");
    QTest::addColumn<Ticks>("labels");

    // Inside this function the list hides the helper function of the same name.
    QStringList everyDay;
    for (int i = 1; i <= 31; ++i)
        everyDay << d(i).toString(QStringLiteral("dd.MM."));
    QTest::newRow("31 days, room for each") << d(1) << d(31) << false << qreal(1) << everyDay;
    // A gap of 1.5 days rules out neighbouring days, so the step becomes two. As 31 is odd, the
    // last day falls on the same grid and nothing has to be dropped.
    QTest::newRow("31 days, every other day")
        << d(1) << d(31) << false << qreal(1.5)
        << Ticks{"01.10.", "03.10.", "05.10.", "07.10.", "09.10.", "11.10.", "13.10.", "15.10.",
                 "17.10.", "19.10.", "21.10.", "23.10.", "25.10.", "27.10.", "29.10.", "31.10."};
    // Two days are now too close as well, and Mondays take over. The 4th stays because it is 3
    // days after the 1st, which is still more than 2.5.
    QTest::newRow("31 days, Mondays") << d(1) << d(31) << false << qreal(2.5)
                                      << Ticks{"01.10.", "04.10.", "11.10.", "18.10.", "25.10.", "31.10."};
    // A Monday too close to the first day gives way to it.
    QTest::newRow("31 days, Mondays with the year")
        << d(1) << d(31) << true << qreal(5)
        << Ticks{"01.10.2004", "11.10.2004", "18.10.2004", "25.10.2004", "31.10.2004"};
    // Monday 20.12. lies exactly 5 days after the start and is kept, so the gap is a limit that
    // may be met. Monday 10.01. lies 4 days before the end and gives way to the last day.
    QTest::newRow("across New Year")
        << d(15, 12) << d(14, 1, 2005) << true << qreal(5)
        << Ticks{"15.12.2004", "20.12.2004", "27.12.2004", "03.01.2005", "14.01.2005"};
    // The 1st of April is 76 days after the start and passes the gap of 70. New Year 2026 would
    // begin a quarter too, but it is just 13 days before the end and is dropped.
    QTest::newRow("a year, quarters")
        << d(15, 1, 2025) << d(14, 1, 2026) << true << qreal(70)
        << Ticks{"15.01.2025", "01.04.2025", "01.07.2025", "01.10.2025", "14.01.2026"};
    // Single months of 28 to 31 days are shorter than the gap of 40, so every other month is
    // labelled, beginning with January. From 01.11. to 31.12. there are 60 days, which leaves
    // November in.
    QTest::newRow("a calendar year, months from its first")
        << d(1, 1, 2025) << d(31, 12, 2025) << false << qreal(40)
        << Ticks{"01.01.", "01.03.", "01.05.", "01.07.", "01.09.", "01.11.", "31.12."};
    // One year is too short for a gap of 633 days and two years, 730 or 731 days, are enough. The
    // count starts at the period's first year, so odd years are labelled here.
    QTest::newRow("ten years, every other year from the first")
        << d(1, 1, 2015) << d(31, 12, 2024) << true << qreal(633)
        << Ticks{"01.01.2015", "01.01.2017", "01.01.2019", "01.01.2021", "01.01.2023", "31.12.2024"};
    QTest::newRow("two days") << d(1) << d(2) << false << qreal(0.5) << Ticks{"01.10.", "02.10."};
    // Equal dates stand for a period without a day, not for a period of one day, and give no ticks
    // at all. The crossing and the dialog treat equal dates the same way.
    QTest::newRow("no day") << d(1) << d(1) << false << qreal(1) << Ticks{};
}

void tst_verlauf::ticks()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(bool, withYear);
    QFETCH(qreal, minGap);
    QFETCH(Ticks, labels);
    const std::vector<VerlaufTick> ticks = VerlaufTicks(von, bis, withYear, minGap);
    QStringList got;
    for (const VerlaufTick &t : ticks) {
        got << t.Label;
        // Each date stands at the middle of its day.
        QCOMPARE(t.At, qreal(von.daysTo(t.Day)) + 0.5);
        QCOMPARE(t.Label, TickLabel(t.Day, withYear));
    }
    QCOMPARE(got, labels);
    // The empty list is a valid result for a period of no day, and back() may not be called on it.
    if (!ticks.empty()) {
        QCOMPARE(ticks.back().Day, bis); // the period's own last day, not the day after
        // The required distance is capped at the distance between the first and last date, since
        // both are labelled even if the period is shorter than the gap. The cap is 30 for the
        // whole of October.
        for (size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(ticks[i].At - ticks[i - 1].At >= std::min(minGap, qreal(von.daysTo(bis))));
    }
}

void tst_verlauf::twinScales_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<qint64>("leftStep");
    QTest::addColumn<qint64>("rightStep");
    // Both scales must have the same number of intervals. Five steps of 50 would do for 242, but
    // 30 in steps of 5 takes six, so the left scale gets six as well and has room to spare.
    QTest::newRow("the sample") << qint64(242) << qint64(30) << 6 << qint64(50) << qint64(5);
    // Without any minutes the scales still need a height: four intervals of 1 instead of an empty
    // range.
    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << 4 << qint64(1) << qint64(1);
    // Here the right side decides: 40000 would fit into four steps of 10000, while 45 in steps of
    // 10 needs five.
    QTest::newRow("ten years") << qint64(40000) << qint64(45) << 5 << qint64(10000) << qint64(10);
    QTest::newRow("a 42-minute day under 210") << qint64(210) << qint64(42) << 5 << qint64(50) << qint64(10);
}

void tst_verlauf::twinScales()
{
    QFETCH(qint64, left);
    QFETCH(qint64, right);
    QFETCH(int, intervals);
    QFETCH(qint64, leftStep);
    QFETCH(qint64, rightStep);
    const auto [l, r] = TwinScales(left, right);
    QCOMPARE(l.Intervals, intervals);
    QCOMPARE(r.Intervals, intervals); // every line across has a figure on both sides
    QCOMPARE(l.Step, leftStep);
    QCOMPARE(r.Step, rightStep);
    // Rounding to a common number of intervals may leave space above the highest value but must
    // not cut it off.
    QVERIFY(l.Top() >= left && r.Top() >= right);
    for (const qint64 step : {NiceStep(1), NiceStep(3.5), NiceStep(48.4), NiceStep(100), NiceStep(101)})
        QVERIFY(QList<qint64>({1, 5, 50, 100, 200}).contains(step));
}

void tst_verlauf::crossing_data()
{
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<QDate>("day");  // invalid: not exceeded
    QTest::addColumn<qreal>("at");
    // 50 minutes on the 1st, 60 on the 10th, 30 on the 20th.
    QTest::newRow("exceeded on the 20th") << d(31) << qint64(120) << d(20) << qreal(19 + 10.0 / 30);
    // The minutes add up to exactly 140. Reaching the allowance is not exceeding it, so no
    // crossing is expected.
    QTest::newRow("used up exactly") << d(31) << qint64(140) << QDate() << qreal(0);
    // With an allowance of 0 the first day's minutes exceed it from their very start, so the place
    // is 0 and not somewhere within the day.
    QTest::newRow("no allowance") << d(31) << qint64(0) << d(1) << qreal(0);
    // The 1st has 50 minutes and the allowance is 0, yet equal dates mean no day and therefore no
    // crossing.
    QTest::newRow("no day") << d(1) << qint64(0) << QDate() << qreal(0);
}

void tst_verlauf::crossing()
{
    QFETCH(QDate, bis);
    QFETCH(qint64, allowance);
    QFETCH(QDate, day);
    QFETCH(qreal, at);
    const DayMinutes m = days(d(1), bis, {{d(1), 50, 1}, {d(10), 60, 2}, {d(20), 30, 1}});
    const auto c = AllowanceCrossing(m, d(1), bis, allowance);
    // An invalid date in the table stands for no crossing, so no further column is needed to say
    // whether one is expected.
    QCOMPARE(c.has_value(), day.isValid());
    if (c) {
        QCOMPARE(c->Day, day);
        QCOMPARE(c->At, at);
        QCOMPARE(CrossingText(*c), QStringLiteral("Kontingent am ") + DateToText(day) + QStringLiteral(" überschritten"));
    }
}

// The sum is drawn to the end of today, or to the end of the last day with calls if that is later,
// and not past the period. With today on the 11th it ends at 11, with today on the 1st the call of
// the 10th carries it to 10, and after the period it ends at 31.
void tst_verlauf::sumAndProjection_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qreal>("sumEnd");      // where the drawn sum ends
    QTest::addColumn<bool>("projected");
    QTest::newRow("today in the period") << d(11) << qreal(11) << true;
    // A projection divides by the full days before today. On the first day there are none, so
    // there must be no line, although minutes are already entered.
    QTest::newRow("first day: no full day yet") << d(1) << qreal(10) << false;
    QTest::newRow("after the period") << d(5, 11) << qreal(31) << false;
    QTest::newRow("before the period") << d(5, 9) << qreal(10) << false;
}

void tst_verlauf::sumAndProjection()
{
    QFETCH(QDate, today);
    QFETCH(qreal, sumEnd);
    QFETCH(bool, projected);
    const DayMinutes m = days(d(1), d(31), {{d(1), 50, 1}, {d(10), 60, 2}});
    const std::vector<QPointF> sum = SumPoints(m, d(1), d(31), today);
    QCOMPARE(sum.front(), QPointF(0, 0));
    // The sum stays at 110 in every row: where today lies changes how far the line is drawn, not
    // what it adds up.
    QCOMPARE(sum.back(), QPointF(sumEnd, 110));
    const auto line = ProjectionLine(m, d(1), d(31), today);
    QCOMPARE(line.has_value(), projected);
    if (line) {
        // From the start of today, the full days' 110 minutes in 10 days, on to 341 on the 31st.
        QCOMPARE(line->first, QPointF(10, 110));
        // 110 minutes in 10 full days are 11 a day, and 31 days at that rate give 341. Today
        // itself, the 11th, is left out of the rate because it is not over yet.
        QCOMPARE(line->second, QPointF(31, 341));
    }
}

void tst_verlauf::dialogBarsAndDatesFollowThePeriod_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("barsName");
    QTest::addColumn<int>("bars");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("the sample's month, years later") << d(1) << d(31) << d(2, 1, 2027) << "Minuten pro Tag" << 31
                                                     << "01.10.2004" << "31.10.2004";
    QTest::newRow("this year's month") << d(1) << d(31) << d(15) << "Minuten pro Tag" << 31 << "01.10." << "31.10.";
    QTest::newRow("a year") << d(15, 1, 2025) << d(14, 1, 2026) << d(10, 9, 2025) << "Minuten pro Woche" << 53
                            << "15.01.2025" << "14.01.2026";
    QTest::newRow("ten years") << d(1, 1, 2015) << d(31, 12, 2024) << d(2, 1, 2027) << "Minuten pro Monat" << 120
                               << "01.01.2015" << "31.12.2024";
}

void tst_verlauf::dialogBarsAndDatesFollowThePeriod()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(QString, barsName);
    QFETCH(int, bars);
    QFETCH(QString, firstLabel);
    QFETCH(QString, lastLabel);
    frmVerlauf dlg(data(von, bis, today, 120, everyDay(von, bis, 3)), nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Handles events still waiting after the window has appeared, such as layout requests, so that
    // the plot area measured below has its final width.
    QCoreApplication::processEvents();
    QCOMPARE(int(dlg.Bins().size()), bars);
    QVERIFY(qobject_cast<QAreaSeries *>(seriesNamed(&dlg, barsName)));
    QCategoryAxis *x = axisAt(&dlg, Qt::AlignBottom);
    QVERIFY(x);
    const QStringList labels = x->categoriesLabels();
    // Guards the calls to first() and last(), which need a list that is not empty, and prints the
    // labels on failure.
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QLatin1Char(' '))));
    QCOMPARE(labels.first(), firstLabel);
    QCOMPARE(labels.last(), lastLabel);
    // The last date stands at the middle of the last day, for October at 30.5, and not at the
    // period's right edge.
    QCOMPARE(x->endValue(lastLabel), qreal(von.daysTo(bis)) + 0.5);
    // The dates keep clear of each other at the dialog's width.
    const qreal perDay = dlg.chart()->plotArea().width() / qreal(von.daysTo(bis) + 1);
    // The last label's width stands for all of them, because the labels within one dialog share
    // one format. Two neighbours are centred on their ticks, so they keep apart if the ticks are
    // more than one label width from each other.
    const int width = QFontMetrics(x->labelsFont()).horizontalAdvance(lastLabel);
    for (int i = 1; i < labels.size(); ++i)
        QVERIFY((x->endValue(labels[i]) - x->endValue(labels[i - 1])) * perDay > width);
    QVERIFY(legendTexts(&dlg).contains(barsName));
}

void tst_verlauf::dialogScalesLineUpInGermanFigures()
{
    // 40.000 minutes over ten years, 42 on the day with most, beside the lines' scale.
    const QDate von = d(1, 1, 2015);
    const QDate bis = d(31, 12, 2024);
    const DayMinutes m = days(von, bis, {{d(1, 1, 2015), 40000 - 42, 100}, {d(1, 6, 2016), 42, 3}});
    frmVerlauf dlg(data(von, bis, d(2, 1, 2027), 120, m), nullptr);
    // The dialog is not shown in this test: its axes and texts have to be complete once the
    // constructor returns.
    QCategoryAxis *left = axisAt(&dlg, Qt::AlignLeft);
    QCategoryAxis *right = axisAt(&dlg, Qt::AlignRight);
    QVERIFY(left && right);
    QCOMPARE(left->categoriesLabels(), QStringList({"0", "10.000", "20.000", "30.000", "40.000"}));
    // An equal number of labels on both sides, zero included, lets one set of lines across serve
    // both scales.
    QCOMPARE(left->categoriesLabels().size(), right->categoriesLabels().size());
    QCOMPARE(right->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QVERIFY(right->titleText().contains(QStringLiteral("Balken")));
    QVERIFY(!right->isGridLineVisible()); // the lines across are the left scale's, with a figure on the right too
    QVERIFY(dlg.lblInfo->text().contains(QStringLiteral("40.000 Minuten")));
    // Ten years with the leap days of 2016, 2020 and 2024 have 3653 days, written with the German
    // grouping point.
    QVERIFY(dlg.lblInfo->text().contains(QStringLiteral("3.653")));
}

void tst_verlauf::dialogShowsCrossingTintAndProjection()
{
    const DayMinutes m = days(d(1), d(31), {{d(1), 50, 1}, {d(10), 60, 2}, {d(20), 30, 1}});
    frmVerlauf dlg(data(d(1), d(31), d(21), 120, m), nullptr);
    auto *marker = qobject_cast<QScatterSeries *>(seriesNamed(&dlg, QStringLiteral("Kontingent am 20.10.2004 überschritten")));
    QVERIFY(marker);
    QCOMPARE(marker->count(), 1);
    // By the 10th 110 minutes are used. The 20th adds 30, of which the first 10 fill the allowance
    // of 120, so the marker stands a third into that day and at the height of the allowance.
    QCOMPARE(marker->at(0), QPointF(19 + 10.0 / 30, 120));
    auto *over = qobject_cast<QAreaSeries *>(seriesNamed(&dlg, QStringLiteral("Über dem Kontingent")));
    QVERIFY(over);
    // The tinted area has to begin exactly at the marker and rise to the final sum of 140, or a
    // gap would show between the two.
    QCOMPARE(over->upperSeries()->at(0), marker->at(0));
    QCOMPARE(over->upperSeries()->at(over->upperSeries()->count() - 1).y(), 140.0);
    auto *projection = qobject_cast<QLineSeries *>(seriesNamed(&dlg, QStringLiteral("Hochrechnung")));
    QVERIFY(projection);
    QCOMPARE(projection->pen().style(), Qt::DotLine);
    // The projection starts where the full days end: today is the 21st, so at place 20 with 140
    // minutes. That is 7 a day and gives the 217 minutes for 31 days in the text below.
    QCOMPARE(projection->at(0), QPointF(20, 140));
    QCOMPARE(projection->at(1).x(), 31.0);
    // The words say what the picture shows, to read and to hear.
    const QString info = dlg.lblInfo->text();
    QVERIFY2(info.contains(QStringLiteral(" Kontingent am 20.10.2004 überschritten.")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral(" Hochrechnung bis 31.10.2004 (gepunktet): etwa 217 Minuten.")),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral(" Balken je Tag; am meisten: 10.10.2004, 60 Minuten, 2 Gespräche.")),
             qPrintable(info));
    // A screen reader gets the same words as the label, so a change to one text has to reach both.
    QCOMPARE(dlg.chtVerlauf->accessibleDescription(), info);
    const QStringList legend = legendTexts(&dlg);
    // The legend names the marker without its date, while the series itself carries the date in
    // its name. The two wordings are therefore checked separately.
    const QStringList names{"Summe", "Kontingent", "Über dem Kontingent", "Kontingent überschritten",
                            "Gleichmäßiger Verbrauch", "Heute", "Hochrechnung"};
    for (const QString &name : names)
        QVERIFY2(legend.contains(name), qPrintable(name));

    // Not yet exceeded: no marker, and the words say so.
    frmVerlauf under(data(d(1), d(31), d(11), 500, m), nullptr);
    // Without this check the loop below would pass on a chart that has no series at all.
    QVERIFY(!under.chart()->series().isEmpty());
    for (QAbstractSeries *s : under.chart()->series())
        QVERIFY(!s->name().contains(QStringLiteral("überschritten")));
    QVERIFY(under.lblInfo->text().contains(QStringLiteral(" Kontingent bisher nicht überschritten.")));
}

void tst_verlauf::dialogHoverAndKeysShowABar()
{
    const DayMinutes m = days(d(1), d(31), {{d(1), 50, 1}, {d(10), 60, 2}, {d(20), 30, 1}});
    frmVerlauf dlg(data(d(1), d(31), d(21), 120, m), nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    // The mouse on the bar of the 10th.
    hover(&dlg, dlg.BarPosition(9));
    QCOMPARE(dlg.SelectedBar(), 9);
    QCOMPARE(dlg.lblBalken->text(), QStringLiteral("10.10.2004: 60 Minuten, 2 Gespräche"));
    // The line of text in the dialog and the tooltip must agree, whether the bar was chosen by
    // mouse or, further down, by key.
    QCOMPARE(QToolTip::text(), dlg.lblBalken->text());
    // Outside the plot: nothing under the mouse.
    QCOMPARE(dlg.BarAt(QPoint(1, 1)), -1);
    // The keys go on from there, bar by bar, day by day without calls too.
    dlg.chtVerlauf->setFocus();
    QTest::keyClick(dlg.chtVerlauf, Qt::Key_Right);
    QCOMPARE(dlg.SelectedBar(), 10);
    QCOMPARE(dlg.lblBalken->text(), QStringLiteral("11.10.2004: 0 Minuten, 0 Gespräche"));
    QTest::keyClick(dlg.chtVerlauf, Qt::Key_Home);
    QCOMPARE(dlg.lblBalken->text(), QStringLiteral("01.10.2004: 50 Minuten, 1 Gespräch"));
    // The selection stops at the first bar and does not wrap round to the last one.
    QTest::keyClick(dlg.chtVerlauf, Qt::Key_Left);
    QCOMPARE(dlg.SelectedBar(), 0);
    QTest::keyClick(dlg.chtVerlauf, Qt::Key_End);
    QCOMPARE(dlg.SelectedBar(), 30);
    // Checks that the two conversions undo each other: the point given for a bar must lead back to
    // that bar, here at the right edge where an error of one would show.
    QCOMPARE(dlg.BarAt(dlg.BarPosition(30)), 30);
    QCOMPARE(QToolTip::text(), QStringLiteral("31.10.2004: 0 Minuten, 0 Gespräche"));
    // Tab into the picture chooses a bar at once.
    frmVerlauf other(data(d(1), d(31), d(21), 120, m), nullptr);
    other.show();
    // Qt moves the focus with Tab in an active window, so being visible is not enough here. The
    // test waits for activation before it sends the key.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Starts from the button just before the chart in the tab order, so a single Tab has to land
    // on the chart. A change to that order breaks this test.
    other.cmdClose->setFocus();
    QTest::keyClick(&other, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), other.chtVerlauf);
    QCOMPARE(other.SelectedBar(), 0);
}

void tst_verlauf::dialogResizesAndKeepsItsSize()
{
    const VerlaufData v = data(d(1), d(31), d(15), 120, days(d(1), d(31), {{d(3), 20, 2}}));
    {
        // The blocks end each dialog's life before the next one is built, because the size has to
        // outlive the dialog and be found by a new one.
        frmVerlauf dlg(v, nullptr);
        // Equal minimum and maximum sizes would mean a window that cannot be resized.
        QVERIFY(dlg.minimumSize() != dlg.maximumSize());
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.resize(900, 700);
        QCOMPARE(dlg.size(), QSize(900, 700));
        dlg.close();
    }
    {
        frmVerlauf again(v, nullptr);
        // The size is compared before show(), so the constructor must already have applied it.
        QCOMPARE(again.size(), QSize(900, 700));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        again.resize(800, 600);
        // Taken down while shown, as the list's menu does after a test's look at it.
    }
    // The second dialog was destroyed without close(), so its 800 by 600 can be found here only if
    // that way out keeps the size as well.
    frmVerlauf third(v, nullptr);
    QCOMPARE(third.size(), QSize(800, 600));
}

void tst_verlauf::dialogFollowsThePalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void tst_verlauf::dialogFollowsThePalette()
{
    QFETCH(bool, dark);
    QPalette pal;
    if (dark) {
        pal.setColor(QPalette::Window, QColor(45, 45, 45));
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::Base, QColor(30, 30, 30));
        pal.setColor(QPalette::Highlight, QColor(42, 130, 218));
    } else {
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Highlight, QColor(48, 140, 198));
    }
    frmVerlauf dlg(data(d(1), d(31), d(15), 120, days(d(1), d(31), {{d(3), 20, 2}})), nullptr);
    // Set after construction, so the chart already has colours and must take over the new ones. No
    // event loop runs before the checks, which means the change has to be applied while setPalette
    // is still at work.
    dlg.setPalette(pal); // a palette that changes while the dialog is open, too
    QCOMPARE(dlg.chart()->backgroundBrush().color(), pal.color(QPalette::Window));
    QCOMPARE(dlg.chart()->plotAreaBackgroundBrush().color(), pal.color(QPalette::Base));
    QCOMPARE(dlg.chart()->titleBrush().color(), pal.color(QPalette::WindowText));
    for (QAbstractAxis *a : dlg.chart()->axes())
        QCOMPARE(a->labelsColor(), pal.color(QPalette::WindowText));
    const QColor grid = axisAt(&dlg, Qt::AlignLeft)->gridLineColor();
    // The grid needs a tone of its own: the colour of the background would hide it, and the full
    // text colour would compete with the curves.
    QVERIFY(grid != pal.color(QPalette::Base) && grid != pal.color(QPalette::WindowText));
    auto *sum = qobject_cast<QLineSeries *>(seriesNamed(&dlg, QStringLiteral("Summe")));
    QCOMPARE(sum->pen().color(), pal.color(QPalette::Highlight));
    auto *allowance = qobject_cast<QLineSeries *>(seriesNamed(&dlg, QStringLiteral("Kontingent")));
    const QColor red = allowance->pen().color();
    // The allowance's red does not come from the palette. The limits allow different shades for
    // light and dark as long as the colour stays clearly red.
    QVERIFY(red.red() > 190 && red.green() < 100 && red.blue() < 100);
}

void tst_verlauf::dialogLegendWrapsAndFiguresFitInALargerFont()
{
    // 150 minutes against an allowance of 120, with today inside the period, bring the entries for
    // the excess and the projection into the legend and make it long enough to wrap.
    frmVerlauf dlg(data(d(1), d(31), d(21), 120, days(d(1), d(31), {{d(1), 150, 3}})), nullptr);
    QFont big = dlg.font();
    big.setPointSize(14);
    dlg.setFont(big);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The narrowest width the dialog allows is the hardest case for the legend, since it forces
    // the entries onto several lines.
    dlg.resize(dlg.minimumSizeHint().width(), 500);
    QCoreApplication::processEvents();
    const QList<QLabel *> labels = dlg.fraLegende->findChildren<QLabel *>();
    QVERIFY(labels.size() >= 14);
    int lines = 0;
    int lastTop = -1;
    for (QLabel *l : labels) {
        // Every entry whole inside the legend, every text in full.
        const QRect r(l->mapTo(dlg.fraLegende, QPoint(0, 0)), l->size());
        QVERIFY2(dlg.fraLegende->rect().contains(r),
                 qPrintable(l->text() + QStringLiteral(" %1,%2 %3x%4 in %5x%6 hfw %7")
                                            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                            .arg(dlg.fraLegende->width()).arg(dlg.fraLegende->height())
                                            .arg(dlg.fraLegende->heightForWidth(dlg.fraLegende->width()))));
        // A label narrower than its size hint would show its text cut off, even if it lies wholly
        // inside the legend.
        QVERIFY(l->width() >= l->sizeHint().width());
        // A label whose top lies below the lowest top seen so far counts as a new line. This
        // relies on findChildren returning the labels in the order in which the legend places
        // them.
        if (r.top() > lastTop) {
            ++lines;
            lastTop = r.top();
        }
    }
    QVERIFY(lines >= 2);
    // The scales keep room for their figures in the larger font.
    QCategoryAxis *left = axisAt(&dlg, Qt::AlignLeft);
    // Shares the plot's height among the figures of the left scale. A scale with too many
    // intervals for the larger font would leave less than one and a half line heights for each.
    const qreal perFigure = dlg.chart()->plotArea().height() / qreal(left->categoriesLabels().size());
    QVERIFY2(perFigure >= 1.5 * QFontMetrics(big).height(), qPrintable(QString::number(perFigure)));
}

void tst_verlauf::dialogOfNoDay()
{
    // The date has a call of its own, yet equal dates mean a period of no day. The dialog must
    // still open and show a sentence in place of the chart's contents.
    frmVerlauf dlg(data(d(1), d(1), d(15), 120, days(d(1), d(1), {{d(1), 15, 2}})), nullptr);
    QCOMPARE(dlg.chart()->title(), QStringLiteral("Der Zeitraum umfasst keinen Tag."));
    QVERIFY(dlg.chart()->series().isEmpty());
    QVERIFY(dlg.Bins().empty());
    QVERIFY(legendTexts(&dlg).isEmpty());
    QCOMPARE(dlg.BarAt(QPoint(100, 100)), -1);
    // With no bars there is nothing to move to, so the key must leave the selection at -1 instead
    // of choosing index 0.
    QTest::keyClick(dlg.chtVerlauf, Qt::Key_Right);
    QCOMPARE(dlg.SelectedBar(), -1);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it, at the end.
QF_TEST_MAIN(tst_verlauf)
#include "tst_verlauf.moc"
