#include "vb/list/view.h"

#include "delegate_p.h"
#include "header_p.h"
#include "insert_p.h"
#include "model_p.h"

#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/threadfan.h"
#include "vb/twips.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <vector>

using namespace listdetail;

namespace {

bool g_programEnding = false;
// The rows the lists left at the program's end: still reachable, they are
// memory in use to a leak check, not lost.
std::vector<QObject *> *g_leftAtEnd = nullptr;

} // namespace

void ListView::LeaveRowsAtProgramEnd()
{
    g_programEnding = true;
}

ListView::ListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new ListModel(this))
{
    setHorizontalHeader(new ListHeader(this));
    setModel(m_model);
    setItemDelegate(new ListCellDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // The row header stays, hidden: the table view lays out, scrolls and reports
    // its rows to assistive technologies through it, and no public means of the
    // view does without it. It keeps 8 bytes a row, taken afresh when rows go
    // in (see AddBatches), the one cost a row of the list has beyond its own.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The table view answers a new column width only after its next paint, so
    // that a new list (its widths set and its last column stretched before it
    // is first shown) was painted twice. This list lays the width out, and
    // marks the columns it moves, at once. (Older Qt versions make that
    // connection by name, newer ones by member pointer; each form undoes only
    // its own.)
    if (!disconnect(columns, SIGNAL(sectionResized(int, int, int)), this, SLOT(columnResized(int, int, int))))
        disconnect(columns, &QHeaderView::sectionResized, this, &ListView::columnResized);
    connect(columns, &QHeaderView::sectionResized, this, &ListView::columnWidthChanged);
    updateRowHeight();
}

void ListView::columnWidthChanged(int column)
{
    if (m_addingColumns)
        return; // laid out once when all are in
    QRect changed = viewport()->rect();
    if (horizontalScrollBar()->value() == 0 && !isRightToLeft())
        changed.setLeft(columnViewportPosition(column));
    viewport()->update(changed);
    updateGeometries();
}

void ListView::SetBufferLimitForTesting(int buffers)
{
    setBufferLimitForTesting(buffers);
}

// Every row as high as a line of text in a cell, the height a report list
// gives its rows.
void ListView::updateRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

void ListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateRowHeight();
}

void ListView::SetOwnCellPaintingForTesting(bool on)
{
    ListCellDelegate::SetPlainPathForTesting(on);
}

int ListView::TakeOwnCellPaintsForTesting()
{
    return ListCellDelegate::TakePlainPaintsForTesting();
}

ListView::~ListView()
{
    if (g_programEnding) {
        try {
            if (!g_leftAtEnd)
                g_leftAtEnd = new std::vector<QObject *>;
            g_leftAtEnd->reserve(g_leftAtEnd->size() + 2);
            // The model with the rows, and the row header with its entry a row:
            // neither among the children the view deletes.
            QHeaderView *rows = verticalHeader();
            g_leftAtEnd->push_back(m_model);
            g_leftAtEnd->push_back(rows);
            m_model->setParent(nullptr);
            rows->setParent(nullptr);
            return;
        } catch (const std::bad_alloc &) {
            // No room to note it: the rows go as in a running program.
        }
    }
    // The view lets go of the rows before they are freed, so that nothing walks
    // them while the window closes.
    setModel(nullptr);
    try {
        m_model->t.releasePagesBeforeDestruction();
    } catch (...) {
        // Short of memory to plan it: the rows go the slow way.
    }
    delete m_model;
}

void ListView::AddColumn(const QString &key, const QString &header, int widthTwips)
{
    AddColumns({Column{key, header, widthTwips}});
}

void ListView::AddColumns(const QList<Column> &columns)
{
    if (columns.isEmpty())
        return;
    const int first = int(m_model->headers.size());
    m_model->beginInsertColumns({}, first, first + int(columns.size()) - 1);
    for (const Column &c : columns) {
        m_model->headers << c.header;
        m_model->columnKeys << c.key;
    }
    m_addingColumns = true;
    m_model->endInsertColumns();
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(first + i, Twips(columns[i].widthTwips));
    m_addingColumns = false;
    viewport()->update();
    updateGeometries();
}

int ListView::ColumnCount() const
{
    return int(m_model->headers.size());
}

QString ListView::ColumnKey(int column) const
{
    return m_model->columnKeys.value(column - 1);
}


int ListView::Count() const
{
    return m_model->t.rows.size();
}

QString ListView::Key(int index) const
{
    return m_model->t.key(m_model->row(index));
}

QString ListView::Text(int index) const
{
    return m_model->t.text(m_model->row(index), 0);
}

QString ListView::SubItem(int index, int j) const
{
    if (j < 1 || j > 6)
        outOfBounds();
    return m_model->t.text(m_model->row(index), j);
}

void ListView::SetSubItem(int index, int j, const QString &text)
{
    withdrawAnnouncedRows(); // the view's rows are the list's again
    if (j < 1 || j > 6)
        outOfBounds();
    Row &r = m_model->row(index);
    m_model->t.own(r);
    m_model->t.owned[r.base][size_t(j)] = text;
    m_model->changed(index, j);
}

QByteArrayView ListView::SubItemView(int index, int j) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    if (r.buffer != kOwned)
        return m_model->t.cellBytes(r, j);
    m_model->scratch = Encode1252Lossy(m_model->t.owned[r.base][size_t(j)]);
    return m_model->scratch;
}

QByteArray ListView::SubItemBytes(int index, int j) const
{
    return SubItemView(index, j).toByteArray();
}

void ListView::SetForeColor(int index, int j, const QColor &c)
{
    withdrawAnnouncedRows(); // the view's rows are the list's again
    checkCell(j);
    Row &r = m_model->row(index);
    const quint16 set = m_model->t.colours.withColour(r.colours, j, c);
    if (set == r.colours)
        return;
    r.colours = set;
    m_model->changed(index, j);
}

QColor ListView::ForeColor(int index, int j) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    return m_model->t.colours.colour(r.colours, j);
}

bool ListView::IsForeColor(int index, int j, const QColor &c) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    return m_model->t.colours.colour(r.colours, j) == c;
}

quint8 ListView::RowTag(int index) const
{
    m_model->row(index);
    return m_model->t.rows.tag(index - 1);
}

const ListRowContext *ListView::RowContext(int index) const
{
    const Row &r = m_model->row(index);
    return r.buffer == kOwned ? nullptr : m_model->t.contexts[r.buffer].get();
}

void ListView::SetRowDescriber(RowDescriber describe)
{
    m_model->describe = std::move(describe);
}

void ListView::ScanCells(int first, int last, int j, const QColor &c, int parts,
                         const std::function<void(int part, bool isColour, QByteArrayView cell)> &f) const
{
    checkCell(j);
    const RowTable &t = m_model->t;
    first = std::max(first, 1);
    last = std::min(last, t.rows.size());
    if (first > last)
        return;
    // Which colour sets give cell 0 the colour, found once: the threads then
    // only read.
    std::vector<char> inColour(size_t(t.colours.setCount()));
    for (int id = 0; id < t.colours.setCount(); ++id)
        inColour[size_t(id)] = t.colours.colour(quint16(id), 0) == c;
    const int rows = last - first + 1;
    parts = std::clamp(parts, 1, rows);
    const auto scan = [&](int part) {
        const int from = first - 1 + int(qint64(rows) * part / parts);
        const int to = first - 1 + int(qint64(rows) * (part + 1) / parts);
        QByteArray encoded; // the text of a cell set by hand, as the totals read it
        t.rows.forRange(from, to, [&](const Row &r) {
            const bool colour = inColour[r.colours] != 0;
            if (r.buffer != kOwned) {
                f(part, colour, t.cellBytes(r, j));
            } else {
                encoded = Encode1252Lossy(t.owned[r.base][size_t(j)]);
                f(part, colour, encoded);
            }
        });
    };
    // A part that fails (short of memory for a cell's text) fails the walk,
    // once every thread has ended.
    RunOnThreads(parts, parts, scan);
}

ListModel *ListView::listModel() const
{
    return m_model;
}
