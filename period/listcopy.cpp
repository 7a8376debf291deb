#include "period/listcopy.h"

#include "import/counted.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <algorithm>
#include <utility>

namespace {

// A leading apostrophe keeps a text that a spreadsheet would take as a formula.
QString guarded(QString cell)
{
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@'))
            cell.prepend(QLatin1Char('\''));
    }
    return cell;
}

// The table's cells, each written by `cell`, joined by `separator` and every
// line closed by `lineEnd`.
QString joined(const QList<QStringList> &table, QChar separator, QString (*cell)(const QString &), QStringView lineEnd)
{
    QString out;
    for (const QStringList &line : table) {
        for (qsizetype c = 0; c < line.size(); ++c) {
            if (c > 0)
                out += separator;
            out += cell(line[c]);
        }
        out += lineEnd;
    }
    return out;
}

} // namespace

QString TsvCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return guarded(cell);
}

QString CsvCell(const QString &text)
{
    QString cell = guarded(text);
    if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\r'))
        || cell.contains(QLatin1Char('\n'))) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QList<QStringList> RowsAsTable(const ListView &list, const QList<int> &rows)
{
    const int columns = list.ColumnCount();
    QList<QStringList> table;
    table.reserve(rows.size() + 1);
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    header << QStringLiteral("gezählt");
    table << header;
    for (int i : rows) {
        if (i < 1 || i > list.Count())
            continue;
        QStringList cells;
        cells.reserve(columns + 1);
        cells << list.Text(i);
        for (int j = 1; j < columns; ++j)
            cells << list.SubItem(i, j);
        // The same test as the totals.
        cells << (IsCounted(list, i) ? QStringLiteral("ja") : QStringLiteral("nein"));
        table << cells;
    }
    return table;
}

QString TableAsTsv(const QList<QStringList> &table)
{
    return joined(table, QLatin1Char('\t'), TsvCell, u"\n");
}

QString RowsAsTsv(const ListView &list, const QList<int> &rows)
{
    return TableAsTsv(RowsAsTable(list, rows));
}

QByteArray TableAsCsv(const QList<QStringList> &table)
{
    return QByteArray("\xEF\xBB\xBF") + joined(table, QLatin1Char(';'), CsvCell, u"\r\n").toUtf8();
}

QString TableAsHtml(const QList<QStringList> &table)
{
    // mso-number-format and sdnum both say "text": the first for Excel, the
    // second for LibreOffice.
    QString out = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
    bool header = true;
    for (const QStringList &line : table) {
        out += QStringLiteral("<tr>");
        for (const QString &cell : line) {
            out += header ? QStringLiteral("<th>")
                          : QStringLiteral("<td style=\"mso-number-format:'\\@'\" sdnum=\"1031;0;@\">");
            out += TsvCell(cell).toHtmlEscaped();
            out += header ? QStringLiteral("</th>") : QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
        header = false;
    }
    out += QStringLiteral("</table></body></html>\n");
    return out;
}

namespace {

bool isFormulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

// TsvCell(text) appended.
void appendTsvCell(QString &out, QStringView text)
{
    if (!text.isEmpty() && isFormulaStart(text.front()))
        out += QLatin1Char('\'');
    for (QChar c : text)
        out += (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QLatin1Char(' ') : c;
}

// The UTF-8 of text appended; the cells are nearly always ASCII.
void appendUtf8(QByteArray &out, QStringView text)
{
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

// TsvCell(text).toHtmlEscaped() appended as UTF-8.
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

QStringList headerCells(const ListView &list)
{
    QStringList header;
    for (int c = 0; c < list.ColumnCount(); ++c)
        header << list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    header << QStringLiteral("gezählt");
    return header;
}

// Calls row(i, cells) for each row of the runs that the list has, in order,
// its cells as RowsAsTable makes them; false when progress stopped it.
template<typename Row>
bool eachRow(const ListView &list, const RowRuns &runs, const RowsProgress &progress, Row row)
{
    constexpr qint64 Every = 4096;
    const int columns = list.ColumnCount();
    const int count = list.Count();
    const QString yes = QStringLiteral("ja"), no = QStringLiteral("nein");
    QStringList cells;
    qint64 done = 0;
    for (const RowRun &run : runs) {
        for (qint64 i = std::max(run.first, 1); i <= std::min(run.last, count); ++i) {
            cells.clear();
            cells << list.Text(int(i));
            for (int j = 1; j < columns; ++j)
                cells << list.SubItem(int(i), j);
            cells << (IsCounted(list, int(i)) ? yes : no);
            row(cells);
            if (++done % Every == 0 && progress && !progress(done))
                return false;
        }
    }
    return !progress || progress(done);
}

} // namespace

qint64 RowRunsCount(const RowRuns &runs)
{
    qint64 n = 0;
    for (const RowRun &run : runs)
        n += std::max<qint64>(0, qint64(run.last) - run.first + 1);
    return n;
}

bool RunsAsClipboardText(const ListView &list, const RowRuns &runs, QString &tsv, QByteArray &html,
                         const RowsProgress &progress)
{
    const QByteArray cellOpen = "<td style=\"mso-number-format:'\\@'\" sdnum=\"1031;0;@\">";
    QString scratch;
    auto line = [&](const QStringList &cells, bool header) {
        html += "<tr>";
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                tsv += QLatin1Char('\t');
            appendTsvCell(tsv, cells[c]);
            html += header ? QByteArray("<th>") : cellOpen;
            appendHtmlCell(html, scratch, cells[c]);
            html += header ? "</th>" : "</td>";
        }
        tsv += QLatin1Char('\n');
        html += "</tr>\n";
    };
    tsv.clear();
    html = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
    // Room for rows of the usual length, so the texts rarely move.
    const qint64 rows = std::min<qint64>(RowRunsCount(runs), list.Count());
    tsv.reserve(qsizetype(std::min<qint64>((rows + 1) * 80, 1LL << 30)));
    html.reserve(qsizetype(std::min<qint64>((rows + 1) * 520, 1LL << 33)));
    line(headerCells(list), true);
    if (!eachRow(list, runs, progress, [&](const QStringList &cells) { line(cells, false); }))
        return false;
    html += "</table></body></html>\n";
    return true;
}

bool RunsAsCsv(const ListView &list, const RowRuns &runs, QByteArray &csv, const RowsProgress &progress)
{
    auto line = [&](const QStringList &cells) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                csv += ';';
            appendCsvCell(csv, cells[c]);
        }
        csv += "\r\n";
    };
    csv = "\xEF\xBB\xBF";
    const qint64 rows = std::min<qint64>(RowRunsCount(runs), list.Count());
    csv.reserve(qsizetype(std::min<qint64>((rows + 1) * 80, 1LL << 26)));
    line(headerCells(list));
    return eachRow(list, runs, progress, line);
}
