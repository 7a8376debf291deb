/*
 * Tests a date against a period; equal ends give vbFalse even for that day.
 */
#include "vb/flag.h"

qint16 BetweenDates(const QDate &DateVon, const QDate &DateBis, const QDate &DateCheck)
{
    const bool after = DateBis > DateVon;
    const bool notLater = DateCheck <= DateBis;
    const bool notEarlier = DateCheck >= DateVon;
    return after && notLater && notEarlier ? vbTrue : vbFalse;
}
