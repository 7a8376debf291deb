#pragma once

// The picture of the period laid out without a widget: its bars by day, week
// or month, the dates under it, its two scales, where the running sum passes
// the allowance and where the projection carries it on. A place along the
// period is counted in days from the start of its first day: day n of the
// period (0 for the first) spans n to n + 1.

#include "period/projection.h"
#include "period/verlaufexport.h"

#include <QDate>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// How long a bar of the picture is.
enum class BinSize { Day, Week, Month };

// By day up to 62 days (two months), by week up to 371 days (53 weeks), by
// month beyond.
QF_VERLAUF_EXPORT BinSize BinSizeFor(qint64 periodDays);

// One bar: the days it covers (a calendar week from Monday or a calendar
// month, cut at the period's ends), and their counted minutes and calls.
struct VerlaufBin
{
    QDate First;
    QDate Last;
    qint64 Minutes = 0;
    int Calls = 0;
};

// Every bar of the period, days without calls included; none for a period of
// no day.
QF_VERLAUF_EXPORT std::vector<VerlaufBin> VerlaufBins(const DayMinutes &days, const QDate &von, const QDate &bis);
// The bar that covers the place, or -1.
QF_VERLAUF_EXPORT int BinAt(const std::vector<VerlaufBin> &bins, const QDate &von, qreal at);

// "15.10.2004: 30 Minuten, 3 Gespräche"; "04.10.2004 bis 10.10.2004: ..." for
// a week or part of a month; "Oktober 2004: ..." for a whole month.
QF_VERLAUF_EXPORT QString BinText(const VerlaufBin &bin);


// A date under the picture, naming the day at whose middle it stands.
struct VerlaufTick
{
    qreal At = 0;
    QDate Day;
    QString Label;
};

// The year belongs in the dates when the period runs into a second year or
// does not lie in today's year (or today is not known).
QF_VERLAUF_EXPORT bool LabelsWithYear(const QDate &von, const QDate &bis, const QDate &today);
// "04.10." or "04.10.2004".
QF_VERLAUF_EXPORT QString TickLabel(const QDate &day, bool withYear);

// The dates under the picture: its first and last day, and between them the
// days, Mondays, first days of a month, of a quarter, of a year, ... at the
// smallest such step that keeps them at least minGap days apart; a step's
// date too close to the first or last day is left out. None for a period of
// no day.
QF_VERLAUF_EXPORT std::vector<VerlaufTick> VerlaufTicks(const QDate &von, const QDate &bis, bool withYear, qreal minGap);

// A scale from 0 in Intervals equal steps of 1, 2 or 5 times a power of ten.
struct VerlaufScale
{
    int Intervals = 5;
    qint64 Step = 1;
    qint64 Top() const { return Intervals * Step; }
};
// The smallest step of 1, 2 or 5 times a power of ten that is at least raw
// (and at least 1).
QF_VERLAUF_EXPORT qint64 NiceStep(double raw);
// Two scales with the same number of steps, so that every line across the
// picture has its figure on both sides: one reaching at least left, the other
// at least right, each as full as can be.
QF_VERLAUF_EXPORT std::pair<VerlaufScale, VerlaufScale> TwinScales(qint64 left, qint64 right);

// The running sum: level at 0 from the first day, rising over each day with
// calls by that day's minutes, and level again up to the end of the last day
// with calls, or of today when it lies later in the period, or to the
// period's end once today lies after it.
QF_VERLAUF_EXPORT std::vector<QPointF> SumPoints(const DayMinutes &days, const QDate &von, const QDate &bis, const QDate &today);

// Where the running sum first passes the allowance: the day whose calls take
// it above, and the place within that day where the rising sum meets it.
struct VerlaufCrossing
{
    QDate Day;
    qreal At = 0;
};
QF_VERLAUF_EXPORT std::optional<VerlaufCrossing> AllowanceCrossing(const DayMinutes &days, const QDate &von, const QDate &bis,
                                                 qint64 allowance);
// "Kontingent am 20.10.2004 überschritten" (no full stop).
QF_VERLAUF_EXPORT QString CrossingText(const VerlaufCrossing &c);

// The projection as a line on from the sum at the start of today to the
// projected minutes at the period's end; none while there is no projection.
QF_VERLAUF_EXPORT std::optional<std::pair<QPointF, QPointF>> ProjectionLine(const DayMinutes &days, const QDate &von, const QDate &bis,
                                                          const QDate &today);
