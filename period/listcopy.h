#pragma once

// The period window's rows as tab-separated text for a spreadsheet: the column
// headers first, then one line per row, and an eighth column "gezählt" that
// says whether the totals count the row (a grey row does not).

#include <QList>
#include <QString>

class ListView;

// rows: 1-based positions, in the order they are to appear.
QString RowsAsTsv(const ListView &list, const QList<int> &rows);

// One cell made safe for a spreadsheet: tabs and line ends become blanks, and a
// text that a spreadsheet would take as a formula (beginning with =, +, - or @)
// is kept as text by a leading apostrophe.
QString TsvCell(const QString &text);
