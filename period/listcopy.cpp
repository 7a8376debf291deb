/*
 * Every header and cell passes through TsvCell before RowsAsTsv adds a tab or line end, so only
 * the separators written here can split the text into columns and lines.
 */
#include "period/listcopy.h"

#include "vb/listview.h"
#include "vb/text.h"

QString TsvCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    // Only the first character decides: "-5" becomes "'-5", while "5-3" stays as it is.
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@'))
            cell.prepend(QLatin1Char('\''));
    }
    return cell;
}

QString RowsAsTsv(const ListView &list, const QList<int> &rows)
{
    const int columns = list.ColumnCount();
    QString out;
    for (int c = 0; c < columns; ++c) {
        out += TsvCell(list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        out += QLatin1Char('\t');
    }
    out += QStringLiteral("gezählt\n");
    const QColor grey = QBColor(7);
    // A position outside 1 to Count is skipped without a line; a position given twice gives two
    // lines.
    for (int i : rows) {
        if (i < 1 || i > list.Count())
            continue;
        out += TsvCell(list.Text(i));
        for (int j = 1; j < columns; ++j) {
            out += QLatin1Char('\t');
            out += TsvCell(list.SubItem(i, j));
        }
        // The same test as the totals: the row's colour alone.
        out += list.IsForeColor(i, 0, grey) ? QStringLiteral("\tnein\n") : QStringLiteral("\tja\n");
    }
    return out;
}
