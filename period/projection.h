#pragma once

// Where the open period is heading: the minutes counted so far carried on at
// the same pace to the period's last day, and the minutes per day for the
// period's picture. Plain values only, so that tests call them directly.

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// Whether the day lies in the period as the window's period test has it: a
// period holds days only when its last day lies after its first, and then
// both ends count.
bool InPeriod(const QDate &von, const QDate &bis, const QDate &day);

// Days of the period, both ends counted (01.10. to 31.10.: 31); 0 when the
// last day does not lie after the first (the period test then finds no day in
// it) or a date is missing.
qint64 PeriodDays(const QDate &von, const QDate &bis);

// "Der Zeitraum vom 01.10.2004 bis 01.10.2004 umfasst keinen Tag, da er nicht
// nach seinem ersten Tag endet" (no full stop), for a period of no days.
QString NoDayText(const QDate &von, const QDate &bis);

// The days of the period that lie wholly in the past: from the first day up to
// yesterday. Today is still running and does not count yet, so on the first
// day no full day has passed. Never below 0, never more than PeriodDays.
qint64 ElapsedFullDays(const QDate &von, const QDate &bis, const QDate &today);

// One counted call for the period's picture and the projection.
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
    std::map<QDate, int> CallsPerDay; // the calls counted on each day of PerDay
    qint64 InsideMinutes = 0;
    qint64 OutsideMinutes = 0;
    int OutsideCalls = 0;
};
void AddCountedCall(DayMinutes &d, const CountedCall &c, const QDate &von, const QDate &bis);
DayMinutes MinutesPerDay(const std::vector<CountedCall> &calls, const QDate &von, const QDate &bis);

// The minutes of the period's full days so far: its calls dated before today.
qint64 MinutesBefore(const DayMinutes &d, const QDate &today);

// The minutes that the period will have reached on its last day at the pace of
// its full days so far (their minutes / their number, for every day of the
// period), rounded to the nearest minute. Nothing while today does not lie in
// the period after its first day, or when minutes are negative. Never below
// the minutes counted in the period (today's included), and otherwise never
// more than the full days' minutes plus 24 hours of calls on each day still to
// come (today included).
struct Projection
{
    qint64 Minutes = 0;
    bool Capped = false; // the pace would exceed 24 hours of calls a day
};
std::optional<Projection> ProjectedMinutes(const DayMinutes &days, const QDate &von, const QDate &bis,
                                           const QDate &today);

// The text for the sum and the minutes left: the projection while it can be
// made, else what is known (the minutes counted in the period and the
// allowance, and why there is no projection yet or any more), and the calls
// counted outside the period, which neither takes in. No date given: an empty
// text.
QString ProjectionText(const DayMinutes &days, qint64 allowance, const QDate &von, const QDate &bis,
                       const QDate &today);

// "1 Minute", "40.000 Minuten": numbers in the German way, in groups of three.
QString MinutesText(qint64 minutes);
// "1 Gespräch", "3 Gespräche".
QString CallsText(qint64 calls);

// "Außerhalb des Zeitraums gezählt: 1 Gespräch, 4 Minuten" (no full stop);
// empty when no call was counted outside the period.
QString OutsideText(const DayMinutes &days);
