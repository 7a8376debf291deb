#pragma once

// A report list with 1-based rows, unique keys and per-cell colours, over a
// compact store of rows.

#include "vb/error.h"
#include "vb/list/batch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>

class MemoryRoom;

namespace listdetail {
class BatchInsertion;
class ListModel;
}

// A list that has no room for another batch's buffer: each import's rows keep
// their texts in buffers of their own, and a list holds a fixed number of them.
class ListFullError : public VbError
{
public:
    using VbError::VbError;
};

// A report list: a header with the columns and rows of uniform height, whole
// rows selected, no grid, no row numbers. A table view, which keeps nothing per
// row for its layout; a tree view builds layout data for every row at its first
// paint, tens of bytes a row.
class ListView : public QTableView
{
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    // The column header.
    QHeaderView *header() const { return horizontalHeader(); }

    void AddColumn(const QString &key, const QString &header, int widthTwips);
    // Several columns in one insertion: the view measures its header once,
    // not once a column.
    struct Column
    {
        QString key;
        QString header;
        int widthTwips;
    };
    void AddColumns(const QList<Column> &columns);
    int ColumnCount() const;
    QString ColumnKey(int column) const; // 1-based

    // Inserts a row at the 1-based position index (1..Count+1); rows at or after
    // it move down. A key already present fails.
    void Add(int index, const QString &key, const QString &text);
    // Inserts every row of the batch, the first at position index, and leaves the
    // batch empty; fails without changing the list when a key is already present,
    // when memory is short (std::bad_alloc) or when the list has no room for the
    // batch's buffer (ListFullError). A list holds up to 256 different colours
    // and 65535 batches.
    void AddBatch(int index, ListBatch &batch);
    // The rows of several batches, one after the other, in one insertion: the
    // view takes them in one step, however many there are.
    void AddBatches(int index, ListBatch *const *batches, int count);
    // A list about to get about `rows` rows in one step at position index, at
    // least as many as it has: the view makes its hidden row header ready for
    // them now, while the rows are still being made, which the step then
    // saves. Until they come the view shows
    // that many empty rows there; Count() and the list's rows stay as they
    // are, and anything else that adds rows first takes the announcement back.
    // Without the memory for them the announcement is not made.
    void PrepareRows(int index, int rows);
    // Takes back rows announced that will not come.
    void WithdrawPreparedRows() { withdrawAnnouncedRows(); }

    int Count() const;
    QString Key(int index) const;
    QString Text(int index) const;
    QString SubItem(int index, int j) const;          // j = 1..6
    void SetSubItem(int index, int j, const QString &text);
    // The raw 8-bit text of a cell (j = 0 the first column); what the totals read.
    // A cell set as text comes back encoded, '?' for characters outside the code page.
    QByteArray SubItemBytes(int index, int j) const;
    // The same without a copy: valid until the list changes or the next call.
    QByteArrayView SubItemView(int index, int j) const;
    void SetForeColor(int index, int j, const QColor &c); // j = 0 row, 1..6
    QColor ForeColor(int index, int j = 0) const;
    // ForeColor(index, j) == c, without building the colour: the totals' test.
    bool IsForeColor(int index, int j, const QColor &c) const;
    // Rows first..last cut into `parts` runs of about equal size, in order, each
    // run walked on a thread of its own: f(part, the row's colour is c (cell 0),
    // the raw text of cell j). f must be safe to call from several threads; the
    // list must not change meanwhile.
    void ScanCells(int first, int last, int j, const QColor &c, int parts,
                   const std::function<void(int part, bool isColour, QByteArrayView cell)> &f) const;

    // The tag a batch row was given (0 for rows never tagged), and its batch's
    // context: null for a row added here, or whose texts were set here
    // afterwards, since its texts are no longer its batch's.
    quint8 RowTag(int index) const;
    const ListRowContext *RowContext(int index) const;
    // The text of every cell's tooltip and accessible description for a row
    // (1-based index); an empty text gives none.
    using RowDescriber = std::function<QString(int index)>;
    void SetRowDescriber(RowDescriber describe);

    listdetail::ListModel *listModel() const;

    // Called once the program's event loop has ended, with only its windows'
    // destruction to come: every list that goes from then on leaves its rows to
    // the system, which takes the process's memory back whole as it ends,
    // instead of giving them back block by block while the program waits.
    static void LeaveRowsAtProgramEnd();

    // Tests: plain cells painted by the style too (false), to compare the
    // pixels with those of the list's own painting; and how many cells the list
    // painted itself since the last call.
    static void SetOwnCellPaintingForTesting(bool on);
    static int TakeOwnCellPaintsForTesting();
    // Tests: the number of buffers a list holds, lowered (0 the list's own).
    static void SetBufferLimitForTesting(int buffers);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateRowHeight();
    bool takeRoomForRows(int rows, MemoryRoom &room) const;
    void fillAnnouncedRows(listdetail::BatchInsertion &insertion, int n, int before);
    void insertRows(listdetail::BatchInsertion &insertion, int index, int n, int before, bool asNewSet);
    void layOutAfterBatch();
    void withdrawAnnouncedRows();
    void keepPlace();
    void restorePlace(int first, int n);
    void restorePlaceOrFail(int first, int n);
    void columnWidthChanged(int column);
    listdetail::ListModel *m_model;
    bool m_addingColumns = false;
};
