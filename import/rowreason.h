#pragma once

// Why a row of the period window's list counts or not, in words: the text of
// its cells' tooltips and accessible descriptions.

#include <QByteArrayView>
#include <QString>

class ListView;
struct RowJudgement;

// A counted call: its duration and the minutes it adds, "12:01,00 → 13 Minuten
// (jede angefangene Minute zählt)". Empty for a duration the totals cannot read.
QString CountedReason(QByteArrayView duration);
// An ignored call: every rule of the mask (IgnoreRule bits), with the values
// the row was judged against and the listed prefixes its number begins with.
QString IgnoredReason(quint8 rules, const RowJudgement &j, QByteArrayView phone);
// Row index (1-based) of the list: empty for a row that no import judged.
QString RowReason(const ListView &list, int index);
