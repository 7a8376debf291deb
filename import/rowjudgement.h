#pragma once

// What the rows of one import were judged against, kept with them in the list,
// so that a row's reason stays its own after later imports or changed options.
// The list keeps it beside the rows and, for each row, the mask of the ignore
// rules that matched (IgnoreRule bits) as the row's tag.

#include "vb/list/batch.h"

#include <QByteArray>
#include <QDate>

#include <vector>

struct RowJudgement : ListRowContext
{
    qint16 shorterDigits = 0;           // the length rule's X
    std::vector<QByteArray> prefixes;   // the listed prefixes, code-page bytes, in list order
    QDate von, bis;                     // the period
};

// What row index (1-based) of the list was judged against: null for a row no
// import judged, or whose texts were set afterwards.
const RowJudgement *RowJudgementOf(const ListView &list, int index);
