/*
 * Works out how far a period has run, carries its minutes on to the last day and puts the result
 * into German sentences, without any stored state. PeriodDays and ElapsedFullDays supply the day
 * counts that ProjectedMinutes divides by, and ProjectionText turns its result, or the reason for
 * having none, into text. MinutesPerDay stands apart from that path and sorts single calls by day
 * for the picture.
 */
#include "period/projection.h"

#include "vb/text.h"

#include <algorithm>

namespace {

constexpr qint64 MinutesPerWholeDay = 24 * 60;

QString allowanceState(qint64 minutes, qint64 allowance)
{
    // The sign picks the wording: 100 of 120 minutes leaves 20, while 130 gives -10, which is
    // negated so that the text says 10 over.
    const qint64 left = allowance - minutes;
    if (left > 0)
        return QStringLiteral("noch ") + MinutesText(left) + QStringLiteral(" im Kontingent");
    if (left == 0)
        return QStringLiteral("das Kontingent ist genau aufgebraucht");
    return MinutesText(-left) + QStringLiteral(" über dem Kontingent");
}

QString known(qint64 minutes, qint64 allowance)
{
    return QStringLiteral("Bisher gezählt: ") + MinutesText(minutes) + QStringLiteral(", ")
           + allowanceState(minutes, allowance) + QStringLiteral(" (") + MinutesText(allowance) + QStringLiteral(").");
}

} // namespace

QString MinutesText(qint64 minutes)
{
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
}

qint64 PeriodDays(const QDate &von, const QDate &bis)
{
    if (!von.isValid() || !bis.isValid() || bis < von)
        return 0;
    // daysTo counts the steps between two dates, so the first day has to be added.
    return von.daysTo(bis) + 1;
}

qint64 ElapsedFullDays(const QDate &von, const QDate &bis, const QDate &today)
{
    if (!today.isValid())
        return 0;
    const qint64 days = PeriodDays(von, bis);
    if (days == 0)
        return 0;
    // Before the first day daysTo is negative and becomes 0; after the last day the result stays
    // at the length of the period.
    return std::clamp<qint64>(von.daysTo(today), 0, days);
}

std::optional<Projection> ProjectedMinutes(qint64 minutes, const QDate &von, const QDate &bis, const QDate &today)
{
    // Past this test today lies at least one day after von, so the number of full days used as
    // divisor is at least 1.
    if (minutes < 0 || !today.isValid() || today <= von || today > bis)
        return std::nullopt;
    const qint64 days = PeriodDays(von, bis);
    const qint64 elapsed = ElapsedFullDays(von, bis, today);
    if (elapsed <= 0)
        return std::nullopt;
    // minutes * days / elapsed, rounded half up; 32767 minutes times the
    // longest period (about 3 million days) stays far inside 64 bits.
    Projection p;
    // Adding half the divisor before the whole-number division does the rounding: 5 minutes in 2
    // of 31 days are 77.5, computed as (310 + 2) / 4 = 78.
    p.Minutes = (2 * minutes * days + elapsed) / (2 * elapsed);
    const qint64 daysToCome = today.daysTo(bis) + 1;
    // For a period of 3 days, on its second day with 2000 minutes, the pace gives 6000; two days
    // are still to come, so the limit is 2000 + 2 * 1440 = 4880 and the result is marked as
    // capped.
    const qint64 most = minutes + MinutesPerWholeDay * daysToCome;
    if (p.Minutes > most) {
        p.Minutes = most;
        p.Capped = true;
    }
    p.Minutes = std::max(p.Minutes, minutes);
    return p;
}

QString ProjectionText(qint64 minutes, qint64 allowance, const QDate &von, const QDate &bis, const QDate &today)
{
    // The order of the tests matters: each return rules out one case, and the later sentences rely
    // on it. The tests on bis come before those on today, so an empty or one-day period is named
    // as such whatever today is.
    if (!von.isValid() || !bis.isValid() || !today.isValid())
        return {};
    const QString first = DateToText(von);
    const QString last = DateToText(bis);
    if (bis < von)
        return QStringLiteral("Der Zeitraum vom ") + first + QStringLiteral(" bis ") + last
               + QStringLiteral(" enthält keinen Tag; eine Hochrechnung gibt es nicht.\n") + known(minutes, allowance);
    if (bis == von)
        return QStringLiteral("Der Zeitraum umfasst nur den ") + first
               + QStringLiteral("; für einen einzigen Tag gibt es keine Hochrechnung.\n") + known(minutes, allowance);
    if (today > bis)
        return QStringLiteral("Der Zeitraum ist am ") + last + QStringLiteral(" zu Ende gegangen.\n")
               + known(minutes, allowance);
    const QString fromDay = DateToText(von.addDays(1));
    if (today < von)
        return QStringLiteral("Der Zeitraum beginnt erst am ") + first + QStringLiteral("; eine Hochrechnung gibt es ab dem ")
               + fromDay + QStringLiteral(".\n") + known(minutes, allowance);
    if (minutes < 0)
        return QStringLiteral("Für diese Summe gibt es keine Hochrechnung.\n") + known(minutes, allowance);
    const std::optional<Projection> p = ProjectedMinutes(minutes, von, bis, today);
    // Valid dates, bis after von, today inside the period and minutes not negative are settled by
    // now, so an empty result can only mean that today is von.
    if (!p)
        return QStringLiteral("Heute ist der erste Tag des Zeitraums bis ") + last
               + QStringLiteral("; eine Hochrechnung gibt es ab dem ") + fromDay + QStringLiteral(".\n")
               + known(minutes, allowance);

    QString against;
    // The comparison uses the rounded and possibly capped figure, so the difference agrees with
    // the number shown in the same sentence.
    if (p->Minutes > allowance)
        against = MinutesText(p->Minutes - allowance) + QStringLiteral(" über dem Kontingent");
    else if (p->Minutes < allowance)
        against = MinutesText(allowance - p->Minutes) + QStringLiteral(" unter dem Kontingent");
    else
        against = QStringLiteral("genau das Kontingent");
    const qint64 elapsed = ElapsedFullDays(von, bis, today);
    return QStringLiteral("Hochrechnung bis ") + last + QStringLiteral(" bei gleichem Verbrauch: ")
           + (p->Capped ? QStringLiteral("höchstens ") : QStringLiteral("etwa ")) + MinutesText(p->Minutes)
           + QStringLiteral(", ") + against + QStringLiteral("\nGrundlage: ") + MinutesText(minutes)
           + QStringLiteral(" in ") + QString::number(elapsed) + QStringLiteral(" von ")
           + QString::number(PeriodDays(von, bis)) + QStringLiteral(" Tagen (der heutige Tag zählt ab morgen mit).");
}

DayMinutes MinutesPerDay(const std::vector<CountedCall> &calls, const QDate &von, const QDate &bis)
{
    DayMinutes d;
    for (const CountedCall &c : calls) {
        // Both end days belong to the period. If von or bis is invalid, every call is added up as
        // outside.
        if (c.Date.isValid() && von.isValid() && bis.isValid() && c.Date >= von && c.Date <= bis) {
            // The first call of a day creates its entry at 0, so calls of 10 and 5 minutes on one
            // date give 15. A call of 0 minutes still creates an entry.
            d.PerDay[c.Date] += c.Minutes;
            d.InsideMinutes += c.Minutes;
        } else {
            d.OutsideMinutes += c.Minutes;
            ++d.OutsideCalls;
        }
    }
    return d;
}
