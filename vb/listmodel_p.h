#pragma once

// Part of the list's private row store, included by vb/listview.cpp alone: the
// list's model over the rows. It holds types of internal linkage, which is sound
// in the one file that includes it.

#include "vb/listview.h"

#include "listkeys_p.h"
#include "listtable_p.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
#endif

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
    ListView::RowDescriber describe;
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

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : t.rows.size() + announced;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.column() >= kCells)
            return {};
        int row = index.row();
        if (announced > 0 && row >= announcedAt) {
            if (row < announcedAt + announced)
                return {}; // not come yet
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
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers.size())
            return headers[section];
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    Row &row(int index)
    {
        if (index < 1 || index > t.rows.size())
            outOfBounds();
        return t.rows.at(index - 1);
    }
    const Row &row(int index) const { return const_cast<ListModel *>(this)->row(index); }

    void changed(int index, int col)
    {
        const QModelIndex i = this->index(index - 1, col);
        emit dataChanged(i, i);
    }

    // Takes a key or reports that it is present. Text keys get their index in
    // textKeys; numeric ones are kept as they are.
    bool takeKey(qint64 &key, const QString *text)
    {
        if (key < kTextKey)
            return keys.insert(key);
        if (textKeyIndex.contains(*text))
            return false;
        // The list of text keys first: what a failure leaves there is taken back with it.
        t.textKeys.append(*text);
        textKeyIndex.insert(*text, quint32(t.textKeys.size() - 1));
        key = kTextKey + t.textKeys.size() - 1;
        return true;
    }

    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
