#pragma once

// A report list with 1-based rows, unique keys and per-cell colours, over a
// compact store of rows.

#include "vb/listbatch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QTableView>

#include <functional>

struct RowJudgement;

namespace ListStore {
class ListModel;
}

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
    int ColumnCount() const;
    QString ColumnKey(int column) const; // 1-based

    // Inserts a row at the 1-based position index (1..Count+1); rows at or after
    // it move down. A key already present fails.
    void Add(int index, const QString &key, const QString &text);
    // Inserts every row of the batch, the first at position index, and leaves the
    // batch empty; fails without changing the list when a key is already present.
    // A list holds up to 256 different colours and 65535 batches.
    void AddBatch(int index, ListBatch &batch);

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

    // The mask a batch row was given (0 for rows never judged or counted), and
    // what it was judged against: null for a row added here, or whose texts
    // were set here afterwards, since its texts are no longer those judged.
    quint8 RowRules(int index) const;
    const RowJudgement *RowJudgementOf(int index) const;
    // The text of every cell's tooltip and accessible description for a row
    // (1-based index); an empty text gives none.
    using RowDescriber = std::function<QString(int index)>;
    void SetRowDescriber(RowDescriber describe);

    ListStore::ListModel *listModel() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateRowHeight();
    ListStore::ListModel *m_model;
};
