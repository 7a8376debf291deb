/*
 * Shows a RowTable to the table view through Qt's item-model calls, decoding a cell only when
 * data() is asked for it. While rows are announced, view rows and list rows differ: rowCount()
 * adds both and data() translates. takeKey() turns away keys already present, text keys by a
 * lookup of their own.
 */
#include "model_p.h"

namespace listdetail {

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : t.rows.size() + announced;
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= kCells)
        return {};
    int row = index.row();
    if (announced > 0 && row >= announcedAt) {
        if (row < announcedAt + announced)
            return {}; // not come yet
        // With 2 rows announced at 3, view row 5 shows list row 3.
        row -= announced;
    }
    if (row >= t.rows.size())
        return {};
    const Row &r = t.rows.at(row);
    if (role == Qt::DisplayRole)
        return t.text(r, index.column());
    if (role == Qt::ForegroundRole)
        return t.colours.colour(r.colours, index.column());
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && describe) {
        const QString text = describe(row + 1);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers.size())
        return headers[section];
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void ListModel::changed(int index, int col)
{
    // The list index serves as the view row, so SetSubItem() and SetForeColor() withdraw announced
    // rows before calling this.
    const QModelIndex i = this->index(index - 1, col);
    emit dataChanged(i, i);
}

bool ListModel::takeKey(qint64 &key, const QString *text)
{
    if (key < kTextKey)
        return keys.insert(key);
    if (textKeyIndex.contains(*text))
        return false;
    // The list of text keys first: what a failure leaves there is taken back with it.
    t.textKeys.append(*text);
    textKeyIndex.insert(*text, quint32(t.textKeys.size() - 1));
    // The first text key becomes kTextKey itself; RowTable::key() subtracts kTextKey to find the
    // text again.
    key = kTextKey + t.textKeys.size() - 1;
    return true;
}

} // namespace listdetail
