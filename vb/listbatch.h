#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>

#include <memory>

struct RowJudgement;

// Rows built outside the list and inserted in one step, ahead of the rows that
// follow the insert position: the way an import adds its calls. Cell texts are
// byte ranges of one 8-bit (Windows-1252) buffer, the file's bytes, which the
// list shares and keeps alive; they are decoded only when the view shows them.
// Keys numbered in order (n, n+1, ...) cost the list no memory per row.
class ListBatch
{
public:
    explicit ListBatch(const QByteArray &buffer);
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
    // j = 0 the row, 1..6 its sub-items.
    void SetForeColor(int row, int j, const QColor &c);
    // The row and all six sub-items take the colour.
    void SetRowForeColor(int row, const QColor &c);
    int Count() const;

    // Why the import greyed the row: a bit mask of the ignore rules that matched,
    // one byte a row, kept with the row. The colour alone decides the totals.
    void SetRowRules(int row, quint8 mask);
    // What the rows of this batch were judged against; batches of one import
    // share it, and each row keeps it for as long as its texts are the batch's.
    void SetJudgement(std::shared_ptr<const RowJudgement> j);

private:
    friend class ListView;
    struct Data;
    std::unique_ptr<Data> d;
};
