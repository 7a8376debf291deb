#pragma once

// The period window's rows as a table for a spreadsheet: the column headers
// first, then one line per row, and an eighth column "gezählt" that says
// whether the totals count the row (a grey row does not). As tab-separated
// text and as an HTML table for the clipboard, and as a CSV file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ListView;

// rows: 1-based positions, in the order they are to appear. The header line
// first, then each row's cells as the list shows them and "ja" or "nein".
QList<QStringList> RowsAsTable(const ListView &list, const QList<int> &rows);

QString RowsAsTsv(const ListView &list, const QList<int> &rows);

// One cell made safe for a spreadsheet: tabs and line ends become blanks, and a
// text that a spreadsheet would take as a formula (beginning with =, +, - or @)
// is kept as text by a leading apostrophe.
QString TsvCell(const QString &text);
QString TableAsTsv(const QList<QStringList> &table);

// The same guard against formulas, and a cell holding a semicolon, a quote or
// a line end put in quotes (a quote doubled); line ends are kept.
QString CsvCell(const QString &text);
// UTF-8 with a byte order mark, cells separated by semicolons, lines ended by
// CR LF: what German spreadsheet programs open by a double click.
QByteArray TableAsCsv(const QList<QStringList> &table);

// An HTML table whose every cell is marked as text, so that a spreadsheet
// keeps the leading zeros of telephone numbers; the first line as headers.
// The same guard against formulas as the plain text.
QString TableAsHtml(const QList<QStringList> &table);
