#pragma once

// A batch's rows and what it knows of them while it is filled.

#include "table_p.h"

#include <QColor>

#include <cstring>
#include <type_traits>

namespace listdetail {

struct BatchData
{
    RowTable t;
    bool ownsCells = false; // the buffer is the batch's own, filled by AddRowCopy
    // The keys as added: while they run n, n+1, ... the list takes them as one
    // range without looking at each row again.
    qint64 firstKey = 0;
    qint64 nextKey = 0;
    bool oneRun = true;
    // While AddRowCopy fills the buffer, it stands at its whole capacity and
    // cellsUsed says how much of it is written: a row costs no resize. Whatever
    // else looks at the buffer closes it to its true size first.
    qsizetype cellsUsed = 0;
    bool cellsOpen = false;
    void openCells(qsizetype more);
    void closeCells();

    // The colour set of the last row coloured whole, with the colour as it was
    // given, byte for byte: an import greys most rows with one colour, and
    // comparing the bytes is cheaper than comparing colours. Bytes that differ
    // (padding among them) only send the row the long way.
    unsigned char rowColourBytes[sizeof(QColor)] = {};
    quint16 rowColourSet = 0;
    bool rowColourKnown = false;

    quint16 rowColourSetOf(const QColor &c)
    {
        static_assert(std::is_trivially_copyable_v<QColor>);
        if (rowColourKnown && std::memcmp(rowColourBytes, &c, sizeof(QColor)) == 0)
            return rowColourSet;
        rowColourSet = t.colours.withRowColour(0, c);
        std::memcpy(rowColourBytes, &c, sizeof(QColor));
        rowColourKnown = true;
        return rowColourSet;
    }

    void addedKey(qint64 k)
    {
        if (t.rows.size() == 1)
            firstKey = k;
        else if (k != nextKey)
            oneRun = false;
        nextKey = k + 1;
    }
};

} // namespace listdetail
