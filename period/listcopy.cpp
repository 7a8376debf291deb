#include "period/listcopy.h"

#include "import/counted.h"
#include "vb/listview.h"
#include "vb/text.h"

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
