/*
 * Turns the minutes per day into what a chart of the period needs: bars, date marks, two matching
 * scales, the running sum, the point where the allowance is passed and the projection line. Places
 * along the time axis are days from the start of von, so von itself runs from 0 to 1 and the right
 * edge is PeriodDays; heights of the lines are minutes. Bars, marks and lines come out empty for a
 * period without days.
 */
#include "period/verlaufaxis.h"

#include "vb/text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

BinSize BinSizeFor(qint64 periodDays)
{
    if (periodDays <= 62)
        return BinSize::Day;
    if (periodDays <= 371)
        return BinSize::Week;
    return BinSize::Month;
}

namespace {

QDate binEnd(const QDate &first, BinSize size, const QDate &bis)
{
    // The end is cut off at bis, so the last bin can be shorter than its week or month. Qt counts
    // Monday as 1: a Wednesday (3) moves 4 days on to Sunday.
    QDate last = first;
    if (size == BinSize::Week)
        last = first.addDays(7 - first.dayOfWeek()); // the Sunday of its week
    else if (size == BinSize::Month)
        last = QDate(first.year(), first.month(), first.daysInMonth());
    return std::min(last, bis);
}

const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

} // namespace

std::vector<VerlaufBin> VerlaufBins(const DayMinutes &days, const QDate &von, const QDate &bis)
{
    std::vector<VerlaufBin> bins;
    const qint64 count = PeriodDays(von, bis);
    if (count == 0)
        return bins;
    const BinSize size = BinSizeFor(count);
    // Both maps are ordered, so one walk serves all bins: the iterators move on and do not go
    // back. lower_bound passes over days before von.
    auto minutes = days.PerDay.lower_bound(von);
    auto calls = days.CallsPerDay.lower_bound(von);
    for (QDate first = von; first <= bis;) {
        VerlaufBin bin;
        bin.First = first;
        bin.Last = binEnd(first, size, bis);
        for (; minutes != days.PerDay.end() && minutes->first <= bin.Last; ++minutes)
            bin.Minutes += minutes->second;
        for (; calls != days.CallsPerDay.end() && calls->first <= bin.Last; ++calls)
            bin.Calls += calls->second;
        bins.push_back(bin);
        // Bins follow without gaps, those without calls included. When von is a Friday and the
        // bins are weeks, the first covers three days to Sunday and the next starts on Monday.
        first = bin.Last.addDays(1);
    }
    return bins;
}

int BinAt(const std::vector<VerlaufBin> &bins, const QDate &von, qreal at)
{
    if (bins.empty() || at < 0)
        return -1;
    // Finds the first bin whose right edge lies beyond at. An edge belongs to the bin after it:
    // with bins of one day, 1.0 gives index 1, and a place at or past the last edge gives -1.
    const auto it = std::upper_bound(bins.begin(), bins.end(), at, [&von](qreal x, const VerlaufBin &b) {
        return x < qreal(von.daysTo(b.Last) + 1);
    });
    return it == bins.end() ? -1 : int(it - bins.begin());
}

QString BinText(const VerlaufBin &bin)
{
    QString when;
    if (bin.First == bin.Last)
        when = DateToText(bin.First);
    else if (bin.First.day() == 1 && bin.Last.day() == bin.Last.daysInMonth() && bin.First.month() == bin.Last.month()
             && bin.First.year() == bin.Last.year())
        when = german().standaloneMonthName(bin.First.month()) + QLatin1Char(' ') + QString::number(bin.First.year());
    else
        when = DateToText(bin.First) + QStringLiteral(" bis ") + DateToText(bin.Last);
    return when + QStringLiteral(": ") + MinutesText(bin.Minutes) + QStringLiteral(", ") + CallsText(bin.Calls);
}

bool LabelsWithYear(const QDate &von, const QDate &bis, const QDate &today)
{
    return !today.isValid() || von.year() != bis.year() || von.year() != today.year();
}

QString TickLabel(const QDate &day, bool withYear)
{
    return day.toString(withYear ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM."));
}

namespace {

// A step between the dates under the picture and the days it falls on.
struct Step
{
    enum Kind { Days, Weeks, Months, Years } kind;
    int n;
    qreal length() const
    {
        switch (kind) {
        case Days:
            return n;
        case Weeks:
            return 7.0 * n;
        case Months:
            return 30.44 * n;
        case Years:
            break;
        }
        return 365.25 * n;
    }
    // The first day after `after` that the step falls on.
    QDate next(const QDate &von, const QDate &after) const
    {
        switch (kind) {
        case Days:
            return after.addDays(n - von.daysTo(after) % n);
        case Weeks: {
            // Mondays, every n-th counted from the first Monday from von on.
            const QDate firstMonday = von.dayOfWeek() == 1 ? von : von.addDays(8 - von.dayOfWeek());
            if (after < firstMonday)
                return firstMonday;
            const qint64 since = firstMonday.daysTo(after);
            return after.addDays(7 * n - since % (7 * n));
        }
        case Months: {
            // Counted from the period's first month when it starts on a first,
            // else first days of the calendar's halves, quarters, ...
            const int from = von.day() == 1 ? von.month() : 1;
            // Moves on by at least one month, so the result lies after the given day; the month
            // steps in use divide 12, so the loop ends. For n = 3 counted from January, 15.05.
            // gives 01.07.
            QDate d(after.year(), after.month(), 1);
            do
                d = d.addMonths(1);
            while ((d.month() - from + 12) % n != 0);
            return d;
        }
        case Years:
            break;
        }
        // Counted from the period's first year when it starts on New Year's Day.
        const int from = von.day() == 1 && von.month() == 1 ? von.year() : 0;
        int year = after.year() + 1;
        while ((year - from) % n != 0)
            ++year;
        return QDate(year, 1, 1);
    }
};

Step stepFor(qreal minGap)
{
    // Takes the first step, in rising length, that is at least minGap days long: a minGap of 10
    // gives two weeks.
    for (const Step s : {Step{Step::Days, 1}, Step{Step::Days, 2}, Step{Step::Weeks, 1}, Step{Step::Weeks, 2},
                         Step{Step::Months, 1}, Step{Step::Months, 2}, Step{Step::Months, 3}, Step{Step::Months, 6}}) {
        if (s.length() >= minGap)
            return s;
    }
    for (int years = 1;; years *= 10) {
        for (const int n : {years, 2 * years, 5 * years}) {
            const Step s{Step::Years, n};
            if (s.length() >= minGap || n >= 1000)
                return s;
        }
    }
}

} // namespace

std::vector<VerlaufTick> VerlaufTicks(const QDate &von, const QDate &bis, bool withYear, qreal minGap)
{
    std::vector<VerlaufTick> ticks;
    const qint64 days = PeriodDays(von, bis);
    if (days == 0)
        return ticks;
    auto add = [&](const QDate &day) { ticks.push_back({qreal(von.daysTo(day)) + 0.5, day, TickLabel(day, withYear)}); };
    // The two ends get a mark whatever their distance; the marks between must keep minGap from
    // both. With a minGap of 5 and 31 days from a Friday on, the step is a week: the first Monday,
    // 3 days in, is dropped, and those 10, 17 and 24 days in stay.
    add(von);
    const Step step = stepFor(minGap);
    for (QDate day = step.next(von, von); day.isValid() && day < bis; day = step.next(von, day)) {
        if (qreal(von.daysTo(day)) >= minGap && qreal(day.daysTo(bis)) >= minGap)
            add(day);
    }
    add(bis);
    return ticks;
}

qint64 NiceStep(double raw)
{
    // Written as a negation so that NaN gives 1 as well.
    if (!(raw > 1))
        return 1;
    qint64 power = 1;
    while (double(power) * 10 <= raw)
        power *= 10;
    // For 48.4 the power is 10, and of 10, 20 and 50 the first to reach it is 50.
    for (const qint64 m : {1, 2, 5, 10}) {
        if (double(m * power) >= raw)
            return m * power;
    }
    return 10 * power;
}

std::pair<VerlaufScale, VerlaufScale> TwinScales(qint64 left, qint64 right)
{
    left = std::max<qint64>(left, 1);
    right = std::max<qint64>(right, 1);
    std::pair<VerlaufScale, VerlaufScale> best;
    double bestFill = -1;
    // Both axes are cut into the same number of parts, so that one set of grid lines serves both.
    // The number wins whose less filled axis is filled best; 5 is tried first and keeps a tie.
    for (const int n : {5, 4, 6}) {
        const VerlaufScale l{n, NiceStep(double(left) / n)};
        const VerlaufScale r{n, NiceStep(double(right) / n)};
        const double fill = std::min(double(left) / double(l.Top()), double(right) / double(r.Top()));
        if (fill > bestFill) {
            bestFill = fill;
            best = {l, r};
        }
    }
    return best;
}

std::vector<QPointF> SumPoints(const DayMinutes &days, const QDate &von, const QDate &bis, const QDate &today)
{
    std::vector<QPointF> points;
    const qint64 count = PeriodDays(von, bis);
    if (count == 0)
        return points;
    qint64 running = 0;
    points.emplace_back(0, 0);
    qint64 shownTo = 0;
    // A day gives two points, its start at the old sum and its end at the new one, which leaves
    // days without calls level: 10 minutes on the first day and 20 on the fourth run through (0,
    // 0), (1, 10), (3, 10) and (4, 30).
    for (const auto &[day, minutes] : days.PerDay) {
        if (!InPeriod(von, bis, day))
            continue;
        const qint64 at = von.daysTo(day);
        points.emplace_back(qreal(at), qreal(running));
        running += minutes;
        points.emplace_back(qreal(at + 1), qreal(running));
        shownTo = at + 1;
    }
    // Carries the line level to the end of today, or of the whole period once it is over; calls
    // dated after today may already have taken it further.
    qint64 last = shownTo;
    if (InPeriod(von, bis, today))
        last = std::max(last, von.daysTo(today) + 1);
    else if (today.isValid() && today > bis)
        last = count;
    if (last > shownTo)
        points.emplace_back(qreal(last), qreal(running));
    return points;
}

std::optional<VerlaufCrossing> AllowanceCrossing(const DayMinutes &days, const QDate &von, const QDate &bis,
                                                 qint64 allowance)
{
    if (PeriodDays(von, bis) == 0)
        return std::nullopt;
    if (allowance < 0)
        return VerlaufCrossing{von, 0};
    qint64 running = 0;
    for (const auto &[day, minutes] : days.PerDay) {
        if (!InPeriod(von, bis, day) || minutes <= 0)
            continue;
        const qint64 before = running;
        running += minutes;
        // The day's minutes are spread evenly over it: an allowance of 120 with 100 before and 40
        // on the third day is passed at 2 + 20 / 40 = 2.5. Days without minutes were skipped
        // above, so the divisor is positive.
        if (running > allowance)
            return VerlaufCrossing{day, qreal(von.daysTo(day)) + qreal(allowance - before) / qreal(minutes)};
    }
    return std::nullopt;
}

QString CrossingText(const VerlaufCrossing &c)
{
    return QStringLiteral("Kontingent am ") + DateToText(c.Day) + QStringLiteral(" überschritten");
}

std::optional<std::pair<QPointF, QPointF>> ProjectionLine(const DayMinutes &days, const QDate &von, const QDate &bis,
                                                          const QDate &today)
{
    const std::optional<Projection> p = ProjectedMinutes(days, von, bis, today);
    if (!p)
        return std::nullopt;
    // Starts at the beginning of today with the minutes of the full days, the basis of the pace,
    // and ends at the right edge.
    return std::pair{QPointF(qreal(von.daysTo(today)), qreal(MinutesBefore(days, today))),
                     QPointF(qreal(PeriodDays(von, bis)), qreal(p->Minutes))};
}
