#pragma once

// The period window's rows as a table for a spreadsheet: the column headers
// first, then one line per row, and an eighth column "gezählt" that says
// whether the totals count the row (a grey row does not). As tab-separated
// text and as an HTML table for the clipboard, and as a CSV file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Rows as runs of 1-based positions first..last, in the order they are to
// appear: a selection of every row is one run.
struct RowRun
{
    int first;
    int last;
};
using RowRuns = QList<RowRun>;
qint64 RowRunsCount(const RowRuns &runs);

// Told how many rows are written so far, every few thousand rows; returning
// false stops the writing.
using RowsProgress = std::function<bool(qint64 done)>;

// The same table as RowsAsTable, written straight into its text row by row,
// with no table held in between (a list may have millions of rows): the
// plain text of RowsAsTsv and the HTML table of TableAsHtml as UTF-8. False
// when progress stopped it.
bool RunsAsClipboardText(const ListView &list, const RowRuns &runs, QString &tsv, QByteArray &html,
                         const RowsProgress &progress = {});
// The same CSV file as TableAsCsv of RowsAsTable.
bool RunsAsCsv(const ListView &list, const RowRuns &runs, QByteArray &csv, const RowsProgress &progress = {});
