#pragma once

// The batch in which an import builds its rows, outside the list, to insert
// them in one step.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>

#include <memory>

class ListView;

// What the maker of a batch keeps with its rows, which the list holds for them
// without looking into it: the maker's own type, derived from this one.
class ListRowContext
{
public:
    virtual ~ListRowContext() = default;
};

namespace listdetail {
struct BatchData;
class BatchInsertion;
}

// Rows built outside the list and inserted in one step, ahead of the rows that
// follow the insert position: the way an import adds its calls. Cell texts are
// byte ranges of one 8-bit (Windows-1252) buffer, which the list shares and
// keeps alive; they are decoded only when the view shows them. Keys numbered in
// order (n, n+1, ...) cost the list no memory per row.
class ListBatch
{
public:
    // Cells in a buffer given from outside, which the rows then share.
    explicit ListBatch(const QByteArray &buffer);
    // Cells in a buffer of the batch's own, filled by AddRowCopy: the rows keep
    // nothing of where their texts came from (a file being read).
    ListBatch();
    ~ListBatch();
    ListBatch(const ListBatch &) = delete;
    ListBatch &operator=(const ListBatch &) = delete;

    // Appends a row: key "qf" followed by keyNumber; text of the first column.
    // Returns the row's 1-based position within the batch.
    int Add(qint64 keyNumber, QByteArrayView text);
    // j = 1..6: the sub-items; the view must lie inside the buffer.
    void SetSubItem(int row, int j, QByteArrayView text);
    // Add and SetSubItem for j = 1..6 in one step: cells[0] the first column,
    // cells[1..6] the sub-items. Fails without adding a row when a non-empty
    // view lies outside the buffer.
    int AddRow(qint64 keyNumber, const QByteArrayView (&cells)[7]);
    // AddRow for a batch of its own buffer: the cells are copied into it back to
    // back, wherever they lie; the row takes its tag and, unless null, the
    // colour of all its cells at once (SetRowTag, SetRowForeColor).
    // ReserveCells makes room for that many bytes of cells at once; memory is
    // taken only as the cells are written. `within`, when given, is memory
    // that may be read (the line the cells were cut from): when it holds every
    // cell, each is copied in one wide step.
    int AddRowCopy(qint64 keyNumber, const QByteArrayView (&cells)[7], quint8 tag = 0,
                   const QColor *rowColour = nullptr, QByteArrayView within = {});
    void ReserveCells(qsizetype bytes);
    // Room for that many more rows, taken at once on the calling thread.
    void ReserveRows(int rows);
    // j = 0 the row, 1..6 its sub-items.
    void SetForeColor(int row, int j, const QColor &c);
    // The row and all six sub-items take the colour.
    void SetRowForeColor(int row, const QColor &c);
    int Count() const;

    // A byte of the maker's own for the row (0 unless set), kept with the row
    // and meaning nothing to the list.
    void SetRowTag(int row, quint8 tag);
    // The context of this batch's rows; batches that share their buffer and
    // context share one entry of the list, and each row keeps it for as long
    // as its texts are the batch's.
    void SetRowContext(std::shared_ptr<const ListRowContext> context);

private:
    friend class ListView;
    friend class listdetail::BatchInsertion;
    std::unique_ptr<listdetail::BatchData> d;
};
