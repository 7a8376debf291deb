#include "period/listcopy.h"

#include "import/counted.h"
#include "vb/listview.h"
#include "vb/text.h"

QString TsvCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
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
    for (int i : rows) {
        if (i < 1 || i > list.Count())
            continue;
        out += TsvCell(list.Text(i));
        for (int j = 1; j < columns; ++j) {
            out += QLatin1Char('\t');
            out += TsvCell(list.SubItem(i, j));
        }
        // The same test as the totals.
        out += IsCounted(list, i) ? QStringLiteral("\tja\n") : QStringLiteral("\tnein\n");
    }
    return out;
}
