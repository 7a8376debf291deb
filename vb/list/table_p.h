#pragma once

// Rows, their texts and colours: what a list and a batch have in common.

#include "colours_p.h"
#include "rows_p.h"

#include "vb/codepage.h"
#include "vb/list/batch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace listdetail {

[[noreturn]] void outOfBounds();

inline void checkCell(int j)
{
    if (j < 0 || j > 6)
        outOfBounds();
}

using CellTexts = std::array<QString, kCells>;

struct RowTable
{
    RowStore rows;
    std::vector<QByteArray> buffers;
    // Beside each buffer: its rows' context (null when none).
    std::vector<std::shared_ptr<const ListRowContext>> contexts;
    std::vector<CellTexts> owned;
    QStringList textKeys;
    ColourTable colours;

    QByteArrayView cellBytes(const Row &r, int j) const
    {
        const QByteArray &b = buffers[r.buffer];
        return QByteArrayView(b.constData() + r.base + r.cell[2 * j], r.cell[2 * j + 1]);
    }

    QString text(const Row &r, int j) const
    {
        if (r.buffer == kOwned)
            return owned[r.base][size_t(j)];
        const QByteArrayView v = cellBytes(r, j);
        return Decode1252(v);
    }

    QString key(const Row &r) const
    {
        const qint64 k = r.key();
        return k < kTextKey ? QStringLiteral("qf") + QString::number(k) : textKeys.at(k - kTextKey);
    }

    // Gives the row its texts in the side table, so that any text can be set.
    void own(Row &r);

    // Gives the system back the pages of a large table that is about to go,
    // on a few threads at once: one thread freeing a hundred megabytes a page
    // at a time keeps closing the window or the program waiting. Only memory the table alone holds is given
    // back; the table must not be read afterwards, only destroyed.
    void releasePagesBeforeDestruction() const;
};

} // namespace listdetail
