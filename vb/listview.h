#pragma once

// A report list with 1-based rows, unique keys and per-cell colours, over a
// compact store of rows, and the batch in which an import builds its rows.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>
#include <QTableView>

#include "vb/error.h"

#include <functional>
#include <memory>

class ListModel;
class MemoryRoom;
struct RowJudgement;

// A list that has no room for another batch's buffer: each import's rows keep
// their texts in buffers of their own, and a list holds a fixed number of them.
class ListFullError : public VbError
{
public:
    using VbError::VbError;
};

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
    // back, wherever they lie; the row takes its rules and, unless null, the
    // colour of all its cells at once (SetRowRules, SetRowForeColor).
    // ReserveCells makes room for that many bytes of cells at once; memory is
    // taken only as the cells are written. `within`, when given, is memory
    // that may be read (the line the cells were cut from): when it holds every
    // cell, each is copied in one wide step.
    int AddRowCopy(qint64 keyNumber, const QByteArrayView (&cells)[7], quint8 rules = 0,
                   const QColor *rowColour = nullptr, QByteArrayView within = {});
    void ReserveCells(qsizetype bytes);
    // Room for that many more rows, taken at once on the calling thread.
    void ReserveRows(int rows);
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
    // them now, while the rows are still being made (a few milliseconds a
    // million rows, which the step then saves). Until they come the view shows
    // that many empty rows there; Count() and the list's rows stay as they
    // are, and anything else that adds rows first takes the announcement back.
    // Without the memory for them the announcement is not made.
    void PrepareRows(int index, int rows);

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

    // The mask a batch row was given (0 for rows never judged or counted), and
    // what it was judged against: null for a row added here, or whose texts
    // were set here afterwards, since its texts are no longer those judged.
    quint8 RowRules(int index) const;
    const RowJudgement *RowJudgementOf(int index) const;
    // The text of every cell's tooltip and accessible description for a row
    // (1-based index); an empty text gives none.
    using RowDescriber = std::function<QString(int index)>;
    void SetRowDescriber(RowDescriber describe);

    ListModel *listModel() const;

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
    void layOutAfterBatch();
    void withdrawAnnouncedRows();
    void keepPlace();
    void restorePlace(int first, int n);
    void restorePlaceOrFail(int first, int n);
    void columnWidthChanged(int column);
    ListModel *m_model;
    bool m_addingColumns = false;
};
