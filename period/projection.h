#pragma once

// Where the open period is heading: the minutes counted so far carried on at
// the same pace to the period's last day, and the minutes per day for the
// period's picture. Plain values only, so that tests call them directly.

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// Days of the period, both ends counted (01.10. to 31.10.: 31); 0 when the
// last day lies before the first or a date is missing.
qint64 PeriodDays(const QDate &von, const QDate &bis);

// The days of the period that lie wholly in the past: from the first day up to
// yesterday. Today is still running and does not count yet, so on the first
// day no full day has passed. Never below 0, never more than PeriodDays.
qint64 ElapsedFullDays(const QDate &von, const QDate &bis, const QDate &today);

// The minutes that the period will have reached on its last day at the pace of
// the full days so far (minutes / full days, for every day of the period),
// rounded to the nearest minute. Nothing while today does not lie in the
// period after its first day, or when the minutes are negative. Never below
// the minutes counted, and never more than the minutes counted plus 24 hours of
// calls on each day still to come (today included).
struct Projection
{
    qint64 Minutes = 0;
    bool Capped = false; // the pace would exceed 24 hours of calls a day
};
std::optional<Projection> ProjectedMinutes(qint64 minutes, const QDate &von, const QDate &bis, const QDate &today);

// The text for the sum and the minutes left: the projection while it can be
// made, else what is known (the minutes counted and the allowance, and why
// there is no projection yet or any more). No date given: an empty text.
QString ProjectionText(qint64 minutes, qint64 allowance, const QDate &von, const QDate &bis, const QDate &today);

// "1 Minute", "5 Minuten".
QString MinutesText(qint64 minutes);

// One counted call for the period's picture.
struct CountedCall
{
    QDate Date;
    qint64 Minutes = 0;
};

// Minutes counted per day of the period. Days without calls are left out;
// calls dated outside the period (or without a date) are only added up.
struct DayMinutes
{
    std::map<QDate, qint64> PerDay;
    qint64 InsideMinutes = 0;
    qint64 OutsideMinutes = 0;
    int OutsideCalls = 0;
};
DayMinutes MinutesPerDay(const std::vector<CountedCall> &calls, const QDate &von, const QDate &bis);
