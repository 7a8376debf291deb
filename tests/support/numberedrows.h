#pragma once

// A list of plain rows for the list's own tests: row n reads "n", "b", "c".

#include "vb/listview.h"

#include <QByteArray>

namespace QfTest {

inline void AddNumberedRows(ListView &list, int rows)
{
    ListBatch batch;
    for (int n = 1; n <= rows; ++n) {
        const QByteArray text = QByteArray::number(n);
        const QByteArrayView cells[7] = {text, "b", "c", {}, {}, {}, {}};
        batch.AddRowCopy(n, cells);
    }
    list.AddBatch(1, batch);
}

} // namespace QfTest
