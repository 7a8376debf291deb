#pragma once

// The picture of the period in words: the summary under it, which is also its
// accessible description, and the names of its bars.

#include "period/verlaufaxis.h"
#include "period/verlaufdata.h"
#include "period/verlaufexport.h"

#include <QString>

// The summary under the picture, also the picture's accessible description:
// what the picture shows, in words.
QF_VERLAUF_EXPORT QString VerlaufSummary(const VerlaufData &data);

// "Tag", "Woche", "Monat": what one bar covers.
QString BinsWord(BinSize size);
// "Minuten pro Tag", "... pro Woche", "... pro Monat": the bars' name.
QString BarsName(BinSize size);
