/*
 * Turns rows of the call list into tab-separated text, CSV and HTML. rowCells reads a row and adds
 * whether it is counted; the append functions escape each cell for its format and add it to a
 * growing text. Single rows go through a table held in memory, while runs of rows are written
 * straight to the output and can be stopped through a progress callback. Both ways share the same
 * line functions, so their formats agree.
 */
#include "period/listcopy.h"

#include "import/counted.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <algorithm>
#include <utility>

namespace {

// A spreadsheet may read a cell with such a start as a formula. The cell writers put an apostrophe
// in front, so "=1+2" becomes "'=1+2".
bool isFormulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

// TsvCell(text) appended.
void appendTsvCell(QString &out, QStringView text)
{
    if (!text.isEmpty() && isFormulaStart(text.front()))
        out += QLatin1Char('\'');
    // A tab or line break inside a cell would start a new column or row in the pasted text. Each
    // one becomes a space, so CR LF leaves two.
    for (QChar c : text)
        out += (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QLatin1Char(' ') : c;
}

// The UTF-8 of text appended; the cells are nearly always ASCII.
void appendUtf8(QByteArray &out, QStringView text)
{
    // The whole text is checked before a byte is written. One character beyond ASCII sends all of
    // it through toUtf8; otherwise each character is exactly one byte, and the loop below can fill
    // the space reserved by its length.
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            out += text.toUtf8();
            return;
        }
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *p = out.data() + at;
    for (QChar c : text)
        *p++ = char(c.unicode());
}

// TsvCell(text), HTML-escaped, appended as UTF-8.
void appendHtmlCell(QByteArray &out, QString &scratch, QStringView text)
{
    scratch.clear();
    appendTsvCell(scratch, text);
    for (QChar c : std::as_const(scratch)) {
        switch (c.unicode()) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c.unicode() < 0x80)
                out += char(c.unicode());
            else
                appendUtf8(out, QStringView(&c, 1));
        }
    }
}

// CsvCell(text) appended as UTF-8.
void appendCsvCell(QByteArray &out, QStringView text)
{
    // Line breaks are kept here, unlike in the tab-separated text, since quotes can hold them.
    // Quotes inside are doubled, and the apostrophe goes within the outer ones: =1;2 becomes
    // "'=1;2" with its quotes.
    const bool guard = !text.isEmpty() && isFormulaStart(text.front());
    bool quote = false;
    for (QChar c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    if (!quote) {
        if (guard)
            out += '\'';
        appendUtf8(out, text);
        return;
    }
    QString cell;
    cell.reserve(text.size() + 4);
    cell += QLatin1Char('"');
    if (guard)
        cell += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            cell += QLatin1Char('"');
        cell += c;
    }
    cell += QLatin1Char('"');
    appendUtf8(out, cell);
}

// One line of each text: the cells separated and the line ended.
void appendTsvLine(QString &tsv, const QStringList &cells)
{
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (c > 0)
            tsv += QLatin1Char('\t');
        appendTsvCell(tsv, cells[c]);
    }
    tsv += QLatin1Char('\n');
}

void appendCsvLine(QByteArray &csv, const QStringList &cells)
{
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (c > 0)
            csv += ';';
        appendCsvCell(csv, cells[c]);
    }
    csv += "\r\n";
}

// mso-number-format and sdnum both say "text": the first for Excel, the
// second for LibreOffice.
void appendHtmlLine(QByteArray &html, QString &scratch, const QStringList &cells, bool header)
{
    html += "<tr>";
    for (const QString &cell : cells) {
        html += header ? "<th>" : "<td style=\"mso-number-format:'\\@'\" sdnum=\"1031;0;@\">";
        appendHtmlCell(html, scratch, cell);
        html += header ? "</th>" : "</td>";
    }
    html += "</tr>\n";
}

const char kHtmlHead[] = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
const char kHtmlTail[] = "</table></body></html>\n";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

QStringList headerCells(const ListView &list)
{
    QStringList header;
    for (int c = 0; c < list.ColumnCount(); ++c)
        header << list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Heads the ja/nein cell that rowCells puts last; the two must stay in step.
    header << QStringLiteral("gezählt");
    return header;
}

// Row i's cells as the list shows them, and whether the totals count it (the
// same test as theirs).
void rowCells(const ListView &list, int i, QStringList &cells)
{
    cells.clear();
    cells << list.Text(i);
    for (int j = 1; j < list.ColumnCount(); ++j)
        cells << list.SubItem(i, j);
    cells << (IsCounted(list, i) ? QStringLiteral("ja") : QStringLiteral("nein"));
}

// Calls row(cells) for each row of the runs that the list has, in order;
// false when progress stopped it.
template<typename Row>
bool eachRow(const ListView &list, const RowRuns &runs, const RowsProgress &progress, Row row)
{
    constexpr qint64 Every = 4096;
    const int count = list.Count();
    QStringList cells;
    qint64 done = 0;
    for (const RowRun &run : runs) {
        // Rows count from 1, and a run may reach beyond the list: 0 to 5 in a list of three rows
        // yields rows 1 to 3.
        for (qint64 i = std::max(run.first, 1); i <= std::min(run.last, count); ++i) {
            rowCells(list, int(i), cells);
            row(cells);
            if (++done % Every == 0 && progress && !progress(done))
                return false;
        }
    }
    // A last report gives the true total, and it can still cancel: 10000 rows report 4096, 8192
    // and 10000. Without a callback the result is true.
    return !progress || progress(done);
}

} // namespace

QString TsvCell(const QString &text)
{
    QString cell;
    appendTsvCell(cell, text);
    return cell;
}

QString CsvCell(const QString &text)
{
    QByteArray cell;
    appendCsvCell(cell, text);
    return QString::fromUtf8(cell);
}

QList<QStringList> RowsAsTable(const ListView &list, const QList<int> &rows)
{
    QList<QStringList> table;
    table.reserve(rows.size() + 1);
    table << headerCells(list);
    QStringList cells;
    for (int i : rows) {
        // Row numbers the list does not have are passed over; the others keep the order given,
        // repeats included.
        if (i < 1 || i > list.Count())
            continue;
        rowCells(list, i, cells);
        table << cells;
    }
    return table;
}

QString TableAsTsv(const QList<QStringList> &table)
{
    QString out;
    for (const QStringList &line : table)
        appendTsvLine(out, line);
    return out;
}

QString RowsAsTsv(const ListView &list, const QList<int> &rows)
{
    return TableAsTsv(RowsAsTable(list, rows));
}

QByteArray TableAsCsv(const QList<QStringList> &table)
{
    QByteArray out = kByteOrderMark;
    for (const QStringList &line : table)
        appendCsvLine(out, line);
    return out;
}

QString TableAsHtml(const QList<QStringList> &table)
{
    QByteArray out = kHtmlHead;
    QString scratch;
    bool header = true;
    for (const QStringList &line : table) {
        appendHtmlLine(out, scratch, line, header);
        header = false;
    }
    out += kHtmlTail;
    return QString::fromUtf8(out);
}


qint64 RowRunsCount(const RowRuns &runs)
{
    qint64 n = 0;
    // Widened before subtracting, so extreme bounds cannot overflow an int. Rows 2 to 5 count as
    // 4, and a run whose last lies before its first as 0. Overlapping runs count twice, and the
    // list's length plays no part.
    for (const RowRun &run : runs)
        n += std::max<qint64>(0, qint64(run.last) - run.first + 1);
    return n;
}

bool RunsAsClipboardText(const ListView &list, const RowRuns &runs, QString &tsv, QByteArray &html,
                         const RowsProgress &progress)
{
    QString scratch;
    auto line = [&](const QStringList &cells, bool header) {
        appendTsvLine(tsv, cells);
        appendHtmlLine(html, scratch, cells, header);
    };
    tsv.clear();
    html = kHtmlHead;
    // Room for rows of the usual length, so the texts rarely move.
    const qint64 rows = std::min<qint64>(RowRunsCount(runs), list.Count());
    // The extra row is the header: 1000 rows reserve 80080 characters here and 520520 bytes for
    // the HTML. The caps limit just this advance request; longer texts still grow.
    tsv.reserve(qsizetype(std::min<qint64>((rows + 1) * 80, 1LL << 30)));
    html.reserve(qsizetype(std::min<qint64>((rows + 1) * 520, 1LL << 33)));
    line(headerCells(list), true);
    // When stopped, both texts hold the rows done so far and the HTML lacks its closing tags, so a
    // caller must not use them after false.
    if (!eachRow(list, runs, progress, [&](const QStringList &cells) { line(cells, false); }))
        return false;
    html += kHtmlTail;
    return true;
}

bool RunsAsCsv(const ListView &list, const RowRuns &runs, QByteArray &csv, const RowsProgress &progress)
{
    csv = kByteOrderMark;
    const qint64 rows = std::min<qint64>(RowRunsCount(runs), list.Count());
    csv.reserve(qsizetype(std::min<qint64>((rows + 1) * 80, 1LL << 26)));
    appendCsvLine(csv, headerCells(list));
    // A stop returns false here too, with the header and the rows written so far left in csv.
    return eachRow(list, runs, progress, [&csv](const QStringList &cells) { appendCsvLine(csv, cells); });
}
