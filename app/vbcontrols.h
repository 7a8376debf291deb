#pragma once

// A thin layer over Qt that gives the control behaviour the windows rely on:
// a report list with 1-based rows, unique keys and per-cell colours; progress
// bars with float ranges that refuse values outside them; date pickers with an
// earliest date; the file-open dialog; the message box; and modal display.
// Message box, file dialog and modal display each take a replaceable responder
// so that tests drive whole flows without a person.

#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QProgressBar>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

class QLabel;
class QWidget;
struct RowJudgement;

// --- Twips ------------------------------------------------------------------
// 15 twips to a device-independent pixel (1440 twips per 96-dpi inch).
int Twips(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
void PlaceTwips(QWidget *w, int left, int top, int width, int height);

// A caption (label, check box, option button) keeps its place unless the
// font in use needs more room for its text: it then grows (to the right, or
// to the left when right-aligned), and the controls that follow it on its
// line move right just far enough to leave its text uncovered.
void FitCaption(QWidget *caption, std::initializer_list<QWidget *> following = {});

// Text colour of a label or other widget, read back exactly as set.
void SetForeColor(QWidget *w, const QColor &c);
QColor ForeColor(const QWidget *w);

// --- Report list --------------------------------------------------------------
class ListModel;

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

    ListModel *listModel() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateRowHeight();
    ListModel *m_model;
};

// --- Progress bar ---------------------------------------------------------------
// Min, Max and Value are floats, read back exactly as set. Max equal to Min is
// accepted and shows an empty bar; a Value outside Min..Max fails, and so do a Min
// above Max and a Max below Min. A Value left outside a changed range stays as it
// is (the bar shows it clamped), so that code can find it and repair it.
class VbProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit VbProgressBar(QWidget *parent = nullptr);
    float Min() const { return m_min; }
    float Max() const { return m_max; }
    float Value() const { return m_value; }
    void SetMin(float v);
    void SetMax(float v);
    void SetValue(float v);

private:
    void sync();
    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
};

// --- Date picker ----------------------------------------------------------------
// Whole dates from 01.01.1601 to 31.12.9999 with a drop-down calendar.
// SetValue refuses a date before MinDate; Change is raised by the user's changes only.
class VbDatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit VbDatePicker(QWidget *parent = nullptr);
    QDate Value() const { return date(); }
    void SetValue(const QDate &d);
    QDate MinDate() const { return minimumDate(); }
    void SetMinDate(const QDate &d);

signals:
    void Change();

private:
    bool m_settingFromCode = false;
};

// --- File-open dialog -------------------------------------------------------------
class CommonDialog
{
public:
    QString DefaultExt;
    QString DialogTitle;
    QString Filter; // "Description|*.EXT"
    int Flags = 0;
    QString FileName;

    // Shows the dialog modally; FileName holds the chosen path, or stays empty
    // when the user cancels.
    void ShowOpen(QWidget *owner = nullptr);
    // Filter as the dialog's list of name filters; each description is shown as is.
    QStringList NameFilters() const;

    // Tests answer in place of a person: the responder returns the path ("" = cancel).
    using Responder = std::function<QString(const CommonDialog &)>;
    static void SetResponder(Responder r);
};

// --- Message box ---------------------------------------------------------------------
enum VbMsgBox : int {
    vbOKOnly = 0,
    vbYesNoCancel = 3,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum VbMsgResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Styles 16, 35 and 64; German buttons; returns 1, 6, 7 or 2.
int MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner = nullptr);
using MsgBoxResponder = std::function<int(const QString &prompt, int style, const QString &title)>;
void SetMsgBoxResponder(MsgBoxResponder r);

// --- Modal display ---------------------------------------------------------------------
// Shows the window modally, owned by owner, and returns when it is hidden or
// destroyed. A responder set by a test is called instead of waiting for a person;
// it acts on the shown window (clicks, typing) and returns.
void ShowModal(QWidget *window, QWidget *owner);
using ModalResponder = std::function<void(QWidget *window)>;
void SetModalResponder(ModalResponder r);
