/*
 * Sorts counted calls by day, carries the pace of the period's full days on to its last day and
 * puts the outcome into German sentences. AddCountedCall fills a DayMinutes, ProjectedMinutes
 * reads it against today, and ProjectionText picks the wording for the state the period is in. A
 * DayMinutes does not hold the dates of its period, so the von and bis it was filled with must be
 * handed in again with it.
 */
#include "period/projection.h"

#include "vb/text.h"

#include <algorithm>

namespace {

constexpr qint64 MinutesPerWholeDay = 24 * 60;

QString allowanceState(qint64 minutes, qint64 allowance)
{
    // Exactly at the allowance is a case of its own, and an excess is negated so that the text
    // shows a positive number: 130 minutes against 120 give "10 Minuten über dem Kontingent".
    const qint64 left = allowance - minutes;
    if (left > 0)
        return QStringLiteral("noch ") + MinutesText(left) + QStringLiteral(" im Kontingent");
    if (left == 0)
        return QStringLiteral("das Kontingent ist genau aufgebraucht");
    return MinutesText(-left) + QStringLiteral(" über dem Kontingent");
}

QString known(qint64 minutes, qint64 allowance)
{
    return QStringLiteral("Im Zeitraum gezählt: ") + MinutesText(minutes) + QStringLiteral(", ")
           + allowanceState(minutes, allowance) + QStringLiteral(" (") + MinutesText(allowance) + QStringLiteral(").");
}

} // namespace

QString MinutesText(qint64 minutes)
{
    return GermanNumber(minutes) + (minutes == 1 || minutes == -1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
}

QString CallsText(qint64 calls)
{
    return GermanNumber(calls) + (calls == 1 ? QStringLiteral(" Gespräch") : QStringLiteral(" Gespräche"));
}

bool InPeriod(const QDate &von, const QDate &bis, const QDate &day)
{
    return von.isValid() && bis.isValid() && day.isValid() && bis > von && day >= von && day <= bis;
}

qint64 PeriodDays(const QDate &von, const QDate &bis)
{
    if (!von.isValid() || !bis.isValid() || bis <= von)
        return 0;
    return von.daysTo(bis) + 1;
}

QString NoDayText(const QDate &von, const QDate &bis)
{
    return QStringLiteral("Der Zeitraum vom ") + DateToText(von) + QStringLiteral(" bis ") + DateToText(bis)
           + QStringLiteral(" umfasst keinen Tag, da er nicht nach seinem ersten Tag endet");
}

qint64 ElapsedFullDays(const QDate &von, const QDate &bis, const QDate &today)
{
    if (!today.isValid())
        return 0;
    const qint64 days = PeriodDays(von, bis);
    if (days == 0)
        return 0;
    // Clamped at both ends: before von the difference is negative and becomes 0, after bis it
    // stops at the period's length. For 01.10. to 31.10., the 11.10. gives 10 and the 15.11. gives
    // 31.
    return std::clamp<qint64>(von.daysTo(today), 0, days);
}

void AddCountedCall(DayMinutes &d, const CountedCall &c, const QDate &von, const QDate &bis)
{
    // The [] of a map starts a missing day at 0. Both maps are filled in the same step and so hold
    // the same days, including a day whose calls have 0 minutes.
    if (InPeriod(von, bis, c.Date)) {
        d.PerDay[c.Date] += c.Minutes;
        ++d.CallsPerDay[c.Date];
        d.InsideMinutes += c.Minutes;
    } else {
        d.OutsideMinutes += c.Minutes;
        ++d.OutsideCalls;
    }
}

DayMinutes MinutesPerDay(const std::vector<CountedCall> &calls, const QDate &von, const QDate &bis)
{
    DayMinutes d;
    for (const CountedCall &c : calls)
        AddCountedCall(d, c, von, bis);
    return d;
}

qint64 MinutesBefore(const DayMinutes &d, const QDate &today)
{
    qint64 sum = 0;
    // The map is ordered by date, so the walk can end at the first day that is not before today.
    for (auto it = d.PerDay.begin(); it != d.PerDay.end() && it->first < today; ++it)
        sum += it->second;
    return sum;
}

std::optional<Projection> ProjectedMinutes(const DayMinutes &d, const QDate &von, const QDate &bis,
                                           const QDate &today)
{
    const qint64 days = PeriodDays(von, bis);
    // today must lie after von, so at least one full day has passed and the division below has no
    // zero divisor.
    if (days == 0 || !today.isValid() || today <= von || today > bis)
        return std::nullopt;
    const qint64 elapsed = ElapsedFullDays(von, bis, today);
    const qint64 past = MinutesBefore(d, today);
    if (elapsed <= 0 || past < 0 || d.InsideMinutes < 0)
        return std::nullopt;
    // Today and the days after it, at most 24 hours of calls each.
    const qint64 most = past + MinutesPerWholeDay * (days - elapsed);
    // Twice the dividend plus the divisor, over twice the divisor, rounds in whole numbers: 7
    // minutes in 2 of 31 days give (434 + 2) / 4 = 109 for 108.5.
    Projection p;
    // 1500 minutes on the one full day of 31 give 1500 + 1440 * 30 = 44700, marked as capped,
    // instead of the 46500 of the bare pace.
    if (past > MinutesPerWholeDay * elapsed) {
        // A pace above 24 hours a day would pass that bound on every day to come.
        p.Minutes = most;
        p.Capped = true;
    } else {
        // past * days / elapsed, rounded half up; past is at most 24 hours a
        // day, so the product stays far inside 64 bits for any period.
        p.Minutes = std::min((2 * past * days + elapsed) / (2 * elapsed), most);
    }
    // Today's calls and calls dated later in the period are in InsideMinutes but not in past. With
    // 310 projected and 400 already counted the result is 400, a counted figure and no upper
    // bound, so Capped is cleared.
    if (p.Minutes < d.InsideMinutes) {
        p.Minutes = d.InsideMinutes;
        p.Capped = false;
    }
    return p;
}

QString OutsideText(const DayMinutes &d)
{
    if (d.OutsideCalls <= 0)
        return {};
    return QStringLiteral("Außerhalb des Zeitraums gezählt: ") + QString::number(d.OutsideCalls)
           + (d.OutsideCalls == 1 ? QStringLiteral(" Gespräch, ") : QStringLiteral(" Gespräche, "))
           + MinutesText(d.OutsideMinutes);
}

QString ProjectionText(const DayMinutes &d, qint64 allowance, const QDate &von, const QDate &bis,
                       const QDate &today)
{
    if (!von.isValid() || !bis.isValid() || !today.isValid())
        return {};
    const QString last = DateToText(bis);
    const QString fromDay = DateToText(von.addDays(1));
    const std::optional<Projection> p = ProjectedMinutes(d, von, bis, today);
    // The order of the cases matters: a period without days is ruled out before today is compared
    // with its ends, and what then still has no projection has negative minutes.
    QString text;
    if (PeriodDays(von, bis) == 0)
        text = NoDayText(von, bis) + QStringLiteral("; eine Hochrechnung gibt es nicht.\n")
               + known(d.InsideMinutes, allowance);
    else if (today > bis)
        text = QStringLiteral("Der Zeitraum ist am ") + last + QStringLiteral(" zu Ende gegangen.\n")
               + known(d.InsideMinutes, allowance);
    else if (today < von)
        text = QStringLiteral("Der Zeitraum beginnt erst am ") + DateToText(von)
               + QStringLiteral("; eine Hochrechnung gibt es ab dem ") + fromDay + QStringLiteral(".\n")
               + known(d.InsideMinutes, allowance);
    else if (today == von)
        text = QStringLiteral("Heute ist der erste Tag des Zeitraums bis ") + last
               + QStringLiteral("; eine Hochrechnung gibt es ab dem ") + fromDay + QStringLiteral(".\n")
               + known(d.InsideMinutes, allowance);
    else if (!p)
        text = QStringLiteral("Für diese Summe gibt es keine Hochrechnung.\n") + known(d.InsideMinutes, allowance);
    else {
        QString against;
        if (p->Minutes > allowance)
            against = MinutesText(p->Minutes - allowance) + QStringLiteral(" über dem Kontingent");
        else if (p->Minutes < allowance)
            against = MinutesText(allowance - p->Minutes) + QStringLiteral(" unter dem Kontingent");
        else
            against = QStringLiteral("genau das Kontingent");
        text = QStringLiteral("Hochrechnung bis ") + last + QStringLiteral(" bei gleichem Verbrauch: ")
               + (p->Capped ? QStringLiteral("höchstens ") : QStringLiteral("etwa ")) + MinutesText(p->Minutes)
               + QStringLiteral(", ") + against + QStringLiteral("\nGrundlage: ") + MinutesText(MinutesBefore(d, today))
               + QStringLiteral(" in ") + QString::number(ElapsedFullDays(von, bis, today)) + QStringLiteral(" von ")
               + QString::number(PeriodDays(von, bis))
               + QStringLiteral(" Tagen (der heutige Tag zählt ab morgen mit).");
    }
    const QString outside = OutsideText(d);
    if (!outside.isEmpty())
        text += QLatin1Char('\n') + outside + QStringLiteral(" (hier nicht mitgerechnet).");
    return text;
}
