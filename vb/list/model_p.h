#pragma once

// The list's model over its rows, which the table view shows.

#include "keys_p.h"
#include "table_p.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

namespace listdetail {

class ListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    RowTable t;
    NumericKeys keys;
    QHash<QString, quint32> textKeyIndex;
    QStringList headers;
    QStringList columnKeys;
    mutable QByteArray scratch; // the encoded text of a cell set as text
    // The text of a row's tooltip and accessible description (1-based index).
    std::function<QString(int index)> describe;
    // Rows announced to the view before they come, empty meanwhile, at view
    // rows announcedAt, announcedAt + 1, ... (ListView::PrepareRows); the
    // list's rows from announcedAt on follow them in the view.
    int announced = 0;
    int announcedAt = 0;
    // Where the view stood before a reset that keeps its place: rows announced
    // to a list that had rows, or a new set of rows into it.
    struct Place
    {
        int current = -1, currentColumn = 0;
        struct Range
        {
            int top, bottom, left, right;
        };
        std::vector<Range> selected;
        int vertical = 0, horizontal = 0;
    } keptPlace;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row at a 1-based index; fails outside 1..Count.
    Row &row(int index)
    {
        if (index < 1 || index > t.rows.size())
            outOfBounds();
        return t.rows.at(index - 1);
    }
    const Row &row(int index) const { return const_cast<ListModel *>(this)->row(index); }

    void changed(int index, int col);

    // Takes a key or reports that it is present. Text keys get their index in
    // textKeys; numeric ones are kept as they are.
    bool takeKey(qint64 &key, const QString *text);

    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
};

} // namespace listdetail
