#include "vb/listview.h"

#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/memoryroom.h"
#include "vb/rowjudgement.h"
#include "vb/threadfan.h"
#include "vb/twips.h"

#include "listdelegate_p.h"
#include "listmodel_p.h"
#include "listrows_p.h"
#include "listtable_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <type_traits>
#include <vector>

struct ListBatch::Data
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

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<Data>())
{
    d->t.buffers.push_back(buffer);
    d->t.judgements.emplace_back();
}

ListBatch::ListBatch()
    : d(std::make_unique<Data>())
{
    d->t.buffers.emplace_back();
    d->t.judgements.emplace_back();
    d->ownsCells = true;
    d->t.rows.setLargePages(false);
}

void ListBatch::ReserveCells(qsizetype bytes)
{
    d->closeCells();
    if (d->ownsCells && bytes > d->t.buffers[0].capacity())
        d->t.buffers[0].reserve(bytes);
}

void ListBatch::ReserveRows(int rows)
{
    d->t.rows.reserve(rows);
}

// Room for at least `more` bytes after those written, the buffer standing at
// its whole capacity meanwhile.
void ListBatch::Data::openCells(qsizetype more)
{
    QByteArray &b = t.buffers[0];
    if (cellsOpen)
        b.resize(cellsUsed);
    else
        cellsUsed = b.size();
    const qsizetype want = cellsUsed + more;
    if (b.capacity() < want)
        b.reserve(std::max(want, 2 * b.capacity()));
    b.resize(b.capacity()); // the bytes past those written are left as they are
    cellsOpen = true;
}

void ListBatch::Data::closeCells()
{
    if (cellsOpen) {
        t.buffers[0].resize(cellsUsed);
        cellsOpen = false;
    }
}

int ListBatch::AddRowCopy(qint64 keyNumber, const QByteArrayView (&cells)[7], quint8 rules, const QColor *rowColour,
                          QByteArrayView within)
{
    RowTable &t = d->t;
    if (!d->ownsCells)
        throw VbError("the batch's cells are not its own");
    // When every cell lies in `within` with 32 of its bytes after its start,
    // each is copied in one step of 32 bytes; the next cell overwrites what
    // came with it.
    constexpr qsizetype kStep = 32;
    const std::less_equal<const char *> le;
    const char *first = within.data();
    const char *last = within.size() >= kStep ? within.data() + within.size() - kStep : nullptr;
    qsizetype total = 0;
    bool wide = last != nullptr; // a call line's cells, the usual case
    for (const QByteArrayView &v : cells) {
        total += v.size();
        // Bitwise on purpose, without branches; int says so to the compiler.
        wide &= int(v.size() <= kStep) & int(le(first, v.data())) & int(le(v.data(), last));
    }
    // The usual case, a call line's cells: one window of at most 255 bytes,
    // written where the buffer has room for 32 bytes more.
    if (total <= 255 && keyNumber >= 0 && keyNumber < kTextKey) {
        if (!d->cellsOpen || d->cellsUsed + total + kStep > t.buffers[0].size())
            d->openCells(total + kStep);
        const qsizetype base = d->cellsUsed;
        if (base + total <= qsizetype(std::numeric_limits<quint32>::max())) {
            char *out = t.buffers[0].data() + base;
            Row r;
            r.base = quint32(base);
            r.setKey(keyNumber);
            r.buffer = 0;
            r.colours = rowColour ? d->rowColourSetOf(*rowColour) : 0;
            quint8 at = 0;
            if (wide) {
                for (int j = 0; j < kCells; ++j) {
                    const quint8 size = quint8(cells[j].size());
                    std::memcpy(out + at, cells[j].data(), size_t(kStep));
                    r.cell[2 * j] = size == 0 ? 0 : at;
                    r.cell[2 * j + 1] = size;
                    at = quint8(at + size);
                }
            } else {
                for (int j = 0; j < kCells; ++j) {
                    const QByteArrayView &v = cells[j];
                    const qsizetype size = v.size();
                    if (size > 0)
                        std::memcpy(out + at, v.data(), size_t(size));
                    r.cell[2 * j] = size == 0 ? 0 : at;
                    r.cell[2 * j + 1] = quint8(size);
                    at = quint8(at + size);
                }
            }
            t.rows.push_back(r, rules);
            d->cellsUsed = base + total;
            d->addedKey(keyNumber);
            return t.rows.size();
        }
    }
    // Anything else: the copied cells through the general path.
    d->closeCells();
    QByteArray &b = t.buffers[0];
    const qsizetype base = b.size();
    b.resize(base + total);
    char *out = b.data() + base;
    QByteArrayView copied[kCells];
    qsizetype at = 0;
    for (int j = 0; j < kCells; ++j) {
        if (!cells[j].isEmpty())
            std::memcpy(out + at, cells[j].data(), size_t(cells[j].size()));
        copied[j] = QByteArrayView(b.constData() + base + at, cells[j].size());
        at += cells[j].size();
    }
    const int row = AddRow(keyNumber, copied);
    if (rowColour)
        SetRowForeColor(row, *rowColour);
    if (rules)
        SetRowRules(row, rules);
    return row;
}

ListBatch::~ListBatch() = default;

// Where a view lies in the batch's buffer; fails for a view outside it.
static qsizetype offsetIn(const QByteArray &buffer, QByteArrayView v)
{
    if (v.isEmpty())
        return 0;
    const char *b = buffer.constData();
    if (v.data() < b || v.data() + v.size() > b + buffer.size())
        throw VbError("text outside the batch's buffer");
    return v.data() - b;
}

static void setBatchCell(RowTable &t, Row &r, int j, QByteArrayView text)
{
    const qsizetype start = offsetIn(t.buffers[0], text);
    if (r.buffer == kOwned) {
        t.owned[r.base][size_t(j)] = Decode1252(text);
        return;
    }
    if (!RowTable::placeCell(r, j, start, text.size())) {
        t.own(r);
        t.owned[r.base][size_t(j)] = Decode1252(text);
    }
}

int ListBatch::Add(qint64 keyNumber, QByteArrayView text)
{
    d->closeCells();
    RowTable &t = d->t;
    Row r = blankRow(0);
    r.base = quint32(std::min<qsizetype>(offsetIn(t.buffers[0], text), std::numeric_limits<quint32>::max()));
    setBatchCell(t, r, 0, text);
    if (keyNumber >= 0 && keyNumber < kTextKey) {
        r.setKey(keyNumber);
    } else {
        r.setKey(kTextKey + t.textKeys.size());
        t.textKeys.append(QStringLiteral("qf") + QString::number(keyNumber));
        d->oneRun = false;
    }
    t.rows.push_back(r);
    d->addedKey(keyNumber);
    return t.rows.size();
}

int ListBatch::AddRow(qint64 keyNumber, const QByteArrayView (&cells)[7])
{
    d->closeCells();
    RowTable &t = d->t;
    const char *b = t.buffers[0].constData();
    const qsizetype size = t.buffers[0].size();
    // The usual case: every cell within one window of the buffer.
    qsizetype lo = std::numeric_limits<qsizetype>::max(), hi = 0;
    for (const QByteArrayView &v : cells) {
        if (v.isEmpty())
            continue;
        if (v.data() < b || v.data() + v.size() > b + size)
            throw VbError("text outside the batch's buffer");
        const qsizetype start = v.data() - b;
        lo = std::min(lo, start);
        hi = std::max(hi, start + v.size());
    }
    if (hi == 0 || hi - lo > 255 || lo > qsizetype(std::numeric_limits<quint32>::max())
        || keyNumber < 0 || keyNumber >= kTextKey) {
        const int row = Add(keyNumber, cells[0]);
        for (int j = 1; j < kCells; ++j)
            SetSubItem(row, j, cells[j]);
        return row;
    }
    Row r;
    r.base = quint32(lo);
    r.setKey(keyNumber);
    r.buffer = 0;
    r.colours = 0;
    for (int j = 0; j < kCells; ++j) {
        const QByteArrayView &v = cells[j];
        r.cell[2 * j] = v.isEmpty() ? 0 : quint8(v.data() - b - lo);
        r.cell[2 * j + 1] = quint8(v.size());
    }
    t.rows.push_back(r);
    d->addedKey(keyNumber);
    return t.rows.size();
}

void ListBatch::SetSubItem(int row, int j, QByteArrayView text)
{
    if (j < 1 || j > 6 || row < 1 || row > d->t.rows.size())
        outOfBounds();
    d->closeCells();
    setBatchCell(d->t, d->t.rows.at(row - 1), j, text);
}

void ListBatch::SetForeColor(int row, int j, const QColor &c)
{
    checkCell(j);
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    r.colours = d->t.colours.withColour(r.colours, j, c);
}

void ListBatch::SetRowForeColor(int row, const QColor &c)
{
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    r.colours = d->t.colours.withRowColour(r.colours, c);
}

int ListBatch::Count() const
{
    return d->t.rows.size();
}

void ListBatch::SetRowRules(int row, quint8 mask)
{
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    d->t.rows.setRules(row - 1, mask);
}

void ListBatch::SetJudgement(std::shared_ptr<const RowJudgement> j)
{
    d->t.judgements[0] = std::move(j);
}

ListView::ListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new ListModel(this))
{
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
    // in (about 8 ms for a million, see AddBatches), the one cost a row of the
    // list has beyond its own.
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

namespace {
int g_bufferLimit = 0;

size_t bufferLimit()
{
    return g_bufferLimit > 0 ? size_t(std::min<int>(g_bufferLimit, kOwned)) : size_t(kOwned);
}
} // namespace

void ListView::SetBufferLimitForTesting(int buffers)
{
    g_bufferLimit = std::max(0, buffers);
}

// Room for the view to take `rows` rows in all, held until the caller lets
// Qt have it. The hidden row header keeps 8 bytes a row in one block, which
// grows to up to twice what it holds, and Qt takes that block without
// surviving a refusal; beyond it, room for the view to lay out and paint and
// for what the caller does next. False, and nothing held, without it.
bool ListView::takeRoomForRows(int rows, MemoryRoom &room) const
{
    constexpr qint64 kSpare = qint64(16) << 20;
    const qint64 sections = rows > verticalHeader()->count() ? qint64(rows) * 16 : 0;
    return room.Take(sections + kSpare);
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

void ListView::PrepareRows(int index, int rows)
{
    const int before = Count();
    if (rows <= 0 || rows < before || index < 1 || index > before + 1 || m_model->announced > 0)
        return;
    // Reading threads may take memory meanwhile: the room is held until Qt
    // takes it.
    MemoryRoom room;
    if (!takeRoomForRows(before + rows, room))
        return; // the rows, when they come, say whether they fit
    if (before > 0)
        keepPlace();
    room.Release();
    m_model->beginResetModel();
    m_model->announced = rows;
    m_model->announcedAt = index - 1;
    m_model->endResetModel();
    // The header's section positions too, which it would work out at the first layout.
    verticalHeader()->sectionPosition(before + rows - 1);
}

void ListView::withdrawAnnouncedRows()
{
    if (m_model->announced == 0)
        return;
    m_model->beginResetModel();
    m_model->announced = 0;
    m_model->endResetModel();
    if (Count() > 0)
        restorePlace(0, 0);
}

// The current cell, the selection and the scroll position, kept across a reset
// of the view.
void ListView::keepPlace()
{
    ListModel::Place &p = m_model->keptPlace;
    p = ListModel::Place();
    const QModelIndex c = currentIndex();
    if (c.isValid()) {
        p.current = c.row();
        p.currentColumn = c.column();
    }
    if (QItemSelectionModel *s = selectionModel()) {
        for (const QItemSelectionRange &r : s->selection())
            p.selected.push_back(ListModel::Place::Range{r.top(), r.bottom(), r.left(), r.right()});
    }
    p.vertical = verticalScrollBar()->value();
    p.horizontal = horizontalScrollBar()->value();
}

// The place kept, with n rows come at row `first` (0-based): the current row
// and the selection move with their rows, as with an insertion.
void ListView::restorePlace(int first, int n)
{
    // Once the rows are in, a place that cannot be restored for want of memory
    // is given up: the rows are right without it.
    try {
        restorePlaceOrFail(first, n);
    } catch (...) {
    }
}

void ListView::restorePlaceOrFail(int first, int n)
{
    const ListModel::Place &p = m_model->keptPlace;
    const auto moved = [&](int row) { return row >= first ? row + n : row; };
    if (QItemSelectionModel *s = selectionModel()) {
        if (p.current >= 0)
            s->setCurrentIndex(m_model->index(moved(p.current), p.currentColumn), QItemSelectionModel::NoUpdate);
        // A selected run the new rows go into is split around them.
        QItemSelection again;
        const auto add = [&](int top, int bottom, const ListModel::Place::Range &r) {
            again.select(m_model->index(top, r.left), m_model->index(bottom, r.right));
        };
        for (const ListModel::Place::Range &r : p.selected) {
            if (n > 0 && r.top < first && r.bottom >= first) {
                add(r.top, first - 1, r);
                add(first + n, r.bottom + n, r);
            } else {
                add(moved(r.top), moved(r.bottom), r);
            }
        }
        if (!again.isEmpty())
            s->select(again, QItemSelectionModel::Select);
    }
    verticalScrollBar()->setValue(p.vertical);
    horizontalScrollBar()->setValue(p.horizontal);
}

void ListView::Add(int index, const QString &key, const QString &text)
{
    withdrawAnnouncedRows();
    if (index < 1 || index > Count() + 1)
        outOfBounds();
    qint64 k = numericKey(key);
    if (k < 0)
        k = kTextKey;
    if (!m_model->takeKey(k, &key))
        throw VbError("key is not unique in collection");
    Row r = blankRow(k);
    r.buffer = kOwned;
    CellTexts texts;
    texts[0] = text;
    m_model->t.owned.push_back(std::move(texts));
    r.base = quint32(m_model->t.owned.size() - 1);
    m_model->beginInsertRows({}, index - 1, index - 1);
    m_model->t.rows.insert(index - 1, r);
    m_model->endInsertRows();
}

void ListView::AddBatch(int index, ListBatch &batch)
{
    ListBatch *const one[1] = {&batch};
    AddBatches(index, one, 1);
}

void ListView::AddBatches(int index, ListBatch *const *batches, int count)
{
    // Rows announced are taken back if these do not come: the list fails, or
    // gets none.
    struct Withdraw
    {
        ListView *view;
        bool keep = false;
        ~Withdraw()
        {
            if (keep)
                return;
            try {
                view->withdrawAnnouncedRows();
            } catch (...) {
                // Short of memory for the view's place only: the rows are right.
            }
        }
    } withdraw{this};
    if (index < 1 || index > Count() + 1)
        outOfBounds();
    RowTable &to = m_model->t;
    qint64 rowsToCome = 0;
    for (int b = 0; b < count; ++b)
        rowsToCome += batches[b]->d->t.rows.size();
    if (rowsToCome == 0)
        return;
    if (rowsToCome + to.rows.size() > std::numeric_limits<int>::max())
        throw ListFullError("too many rows in one list");
    const int n = int(rowsToCome);

    // Everything that can fail comes first, while the list is as it was: its
    // buffers and colours, the memory the rows and the view need, the keys.
    // The rows then go in without taking memory.
    // Rows point at their buffer and judgement together: batches of one import
    // share both and so one entry.
    struct Join
    {
        RowTable *from;
        ListBatch::Data *data;
        size_t bufferId;
        std::vector<quint8> colourMap;
    };
    std::vector<Join> joins;
    joins.reserve(size_t(count));
    size_t newBuffers = 0;
    for (int b = 0; b < count; ++b) {
        ListBatch::Data *data = batches[b]->d.get();
        RowTable &from = data->t;
        if (from.rows.size() == 0)
            continue;
        data->closeCells();
        if (data->ownsCells)
            from.buffers[0].squeeze(); // the room reserved and not written goes
        const QByteArray &buffer = from.buffers[0];
        const std::shared_ptr<const RowJudgement> &judgement = from.judgements[0];
        size_t bufferId = 0;
        while (bufferId < to.buffers.size()
               && (to.buffers[bufferId].constData() != buffer.constData() || to.judgements[bufferId] != judgement))
            ++bufferId;
        if (bufferId == to.buffers.size()) {
            // Another batch of this call may have the same buffer already.
            for (const Join &j : joins) {
                if (j.bufferId >= to.buffers.size() && j.from->buffers[0].constData() == buffer.constData()
                    && j.from->judgements[0] == judgement) {
                    bufferId = j.bufferId;
                    break;
                }
            }
            if (bufferId == to.buffers.size())
                bufferId = to.buffers.size() + newBuffers++;
        }
        if (bufferId >= bufferLimit())
            throw ListFullError("too many imports in one list");
        std::vector<quint8> colourMap(size_t(from.colours.colourCount()));
        for (int i = 0; i < from.colours.colourCount(); ++i)
            colourMap[size_t(i)] = to.colours.colourIndex(from.colours.colourAt(i));
        joins.push_back(Join{&from, data, bufferId, std::move(colourMap)});
    }

    // Rows announced elsewhere are taken back first; rows that come as a new
    // set keep the view's place.
    const int before = to.rows.size();
    const int announced = m_model->announced;
    const int announcedAt = m_model->announcedAt;
    const bool intoAnnounced = announced > 0 && announcedAt == index - 1;
    const bool asNewSet = n >= before;
    if (!intoAnnounced) {
        withdrawAnnouncedRows();
        if (asNewSet && before > 0)
            keepPlace();
    }

    // Room for the rows, their buffers and their texts set by hand.
    size_t ownedToCome = 0;
    int chunksToCome = 0;
    for (const Join &j : joins) {
        ownedToCome += j.from->owned.size();
        chunksToCome += j.from->rows.chunkCount();
    }
    reserveMore(to.buffers, newBuffers);
    reserveMore(to.judgements, newBuffers);
    reserveMore(to.owned, ownedToCome);
    to.rows.prepareSplice(index - 1, chunksToCome);

    // Each batch's few colour sets are mapped to the list's now, so that
    // renumbering its rows touches nothing shared: the batches of a large
    // insertion do it on threads of their own (a few milliseconds a million
    // rows otherwise).
    struct Renumber
    {
        RowTable *from;
        quint16 bufferId;
        quint32 ownedBase;
        std::vector<int> setMap;
    };
    std::vector<Renumber> renumbers;
    renumbers.reserve(joins.size());
    bool apart = joins.size() > 1 && n >= 200000;
    size_t ownedBase = to.owned.size();
    for (Join &j : joins) {
        RowTable &from = *j.from;
        std::vector<int> setMap(size_t(from.colours.setCount()), -1);
        setMap[0] = 0;
        if (from.colours.setCount() <= 256) {
            for (int id = 1; id < from.colours.setCount(); ++id) {
                ColourSet s = from.colours.set(quint16(id));
                for (quint8 &c : s)
                    c = j.colourMap[c];
                setMap[size_t(id)] = to.colours.setId(s);
            }
        } else {
            apart = false;
        }
        apart = apart && j.data->oneRun; // text keys are numbered in list order
        renumbers.push_back(Renumber{&from, quint16(j.bufferId), quint32(ownedBase), std::move(setMap)});
        ownedBase += from.owned.size();
    }

    // The view's sections for the rows, which Qt takes without surviving a
    // refusal: held from here until Qt takes them, so that the threads that
    // renumber the rows cannot take that room.
    MemoryRoom room;
    if (!takeRoomForRows(before + n, room))
        throw std::bad_alloc();

    // Keys: all or none. Runs of consecutive numbers are taken as ranges; a batch
    // numbered in order is one run, known without looking at its rows.
    constexpr qint64 kMinRun = 16;
    const auto forEachRun = [&](const Join &j, auto take) {
        if (j.data->oneRun) {
            take(j.data->firstKey, j.data->nextKey - 1);
            return;
        }
        qint64 first = 0, last = -2;
        j.from->rows.forEach([&](const Row &r) {
            const qint64 k = r.key();
            if (k >= kTextKey) {
                take(k, k);
            } else if (last >= first && k == last + 1) {
                last = k;
            } else {
                if (last >= first)
                    take(first, last);
                first = last = k;
            }
        });
        if (last >= first)
            take(first, last);
    };
    size_t shortKeys = 0, longRuns = 0;
    for (const Join &j : joins) {
        forEachRun(j, [&](qint64 first, qint64 last) {
            if (first < kTextKey && last - first + 1 < kMinRun)
                shortKeys += size_t(last - first + 1);
            else if (first < kTextKey)
                ++longRuns;
        });
    }
    if (shortKeys > 0)
        m_model->keys.reserveSingles(m_model->keys.singleCount() + shortKeys);

    const qsizetype textKeysBefore = to.textKeys.size();
    std::vector<qint64> singles, runs;
    singles.reserve(shortKeys);
    runs.reserve(longRuns);
    // The keys taken so far given back, when the rows cannot come after all.
    const auto giveKeysBack = [&] {
        for (qint64 k : singles)
            m_model->keys.erase(k);
        for (qint64 first : runs)
            m_model->keys.eraseRun(first);
        for (qsizetype i = textKeysBefore; i < to.textKeys.size(); ++i)
            m_model->textKeyIndex.remove(to.textKeys.at(i));
        to.textKeys.resize(textKeysBefore);
    };
    bool clash = false;
    try {
        for (const Join &j : joins) {
            forEachRun(j, [&](qint64 first, qint64 last) {
                if (clash)
                    return;
                if (first >= kTextKey) {
                    qint64 k = first;
                    clash = !m_model->takeKey(k, &j.from->textKeys.at(k - kTextKey));
                } else if (last - first + 1 >= kMinRun) {
                    clash = !m_model->keys.insertRun(first, last);
                    if (!clash)
                        runs.push_back(first);
                } else {
                    for (qint64 k = first; k <= last && !clash; ++k) {
                        clash = !m_model->keys.insert(k);
                        if (!clash)
                            singles.push_back(k);
                    }
                }
            });
        }
    } catch (...) {
        giveKeysBack();
        throw;
    }
    if (clash) {
        giveKeysBack();
        throw VbError("key is not unique in collection");
    }

    qint64 textKey = kTextKey + textKeysBefore;
    const auto renumber = [&](Renumber &b) {
        const quint16 bufferId = b.bufferId;
        const quint32 ownedBase = b.ownedBase;
        std::vector<int> &setMap = b.setMap;
        RowTable &from = *b.from;
        b.from->rows.forEach([&](Row &r) {
            if (r.key() >= kTextKey)
                r.setKey(textKey++);
            if (r.buffer == kOwned)
                r.base += ownedBase;
            else
                r.buffer = bufferId;
            if (r.colours != 0) {
                int &mapped = setMap[r.colours];
                if (mapped < 0) {
                    ColourSet s = from.colours.set(r.colours);
                    for (quint8 &c : s)
                        c = to.colours.colourIndex(from.colours.colourAt(c));
                    mapped = to.colours.setId(s);
                }
                r.colours = quint16(mapped);
            }
        });
        from.textKeys.clear();
    };
    if (apart) {
        // One thread a core at most, each taking the next batch in turn. Every
        // colour set is mapped already: nothing here takes memory.
        const int threads = int(std::min(renumbers.size(), size_t(std::max(1, QThread::idealThreadCount()))));
        try {
            RunOnThreads(threads, int(renumbers.size()), [&](int i) { renumber(renumbers[size_t(i)]); });
        } catch (...) {
            giveKeysBack(); // no room for the threads: nothing is renumbered yet
            throw;
        }
    } else {
        // A batch of many colour sets maps the rest as it meets them: the
        // batch, not the list, is left half done when memory is short.
        try {
            for (Renumber &b : renumbers)
                renumber(b);
        } catch (...) {
            giveKeysBack();
            throw;
        }
    }

    // From here on nothing takes memory but the view, whose room is made sure of.
    for (Join &j : joins) {
        RowTable &from = *j.from;
        if (j.bufferId == to.buffers.size()) {
            to.buffers.push_back(from.buffers[0]);
            to.judgements.push_back(from.judgements[0]);
        }
        for (CellTexts &texts : from.owned)
            to.owned.push_back(std::move(texts));
        from.owned.clear();
    }

    room.Release(); // for the view, now

    // The batches' rows, one after the other, into the list's from row `at` on.
    const auto spliceAt = [&](int at) {
        for (Join &j : joins) {
            const int rows = j.from->rows.size();
            to.rows.splice(at, j.from->rows);
            at += rows;
            j.data->oneRun = true;
        }
    };
    // Into a list whose rows were announced at this place, the view has its
    // rows already: those missing are inserted, those too many removed, and
    // the others change from empty to filled.
    if (intoAnnounced) {
        withdraw.keep = true;
        spliceAt(announcedAt);
        if (n > announced) {
            m_model->beginInsertRows({}, announcedAt + announced, announcedAt + n - 1);
            m_model->announced = 0;
            m_model->endInsertRows();
        } else if (n < announced) {
            m_model->beginRemoveRows({}, announcedAt + n, announcedAt + announced - 1);
            m_model->announced = 0;
            m_model->endRemoveRows();
        } else {
            m_model->announced = 0;
        }
        const int filled = std::min(n, announced);
        if (m_model->columnCount() > 0)
            emit m_model->dataChanged(m_model->index(announcedAt, 0),
                                      m_model->index(announcedAt + filled - 1, m_model->columnCount() - 1));
        layOutAfterBatch();
        if (before > 0)
            restorePlace(announcedAt, n);
        return;
    }

    // Into an empty list, or as many rows as it has or more, the rows come as a
    // new set of rows: the hidden row header then builds its sections in one
    // pass, in half the time it takes to insert them. The columns keep their
    // widths; the current row and the selection move with their rows and the
    // view stays where it was scrolled to, as with an insertion (the place
    // was kept above).
    if (asNewSet)
        m_model->beginResetModel();
    else
        m_model->beginInsertRows({}, index - 1, index - 1 + n - 1);
    spliceAt(index - 1);
    if (!asNewSet) {
        m_model->endInsertRows();
        layOutAfterBatch();
        return;
    }
    m_model->endResetModel();
    layOutAfterBatch();
    if (before > 0)
        restorePlace(index - 1, n);
}

// The view lays itself out, and shows or hides its scroll bars, only after
// its next paint: a batch that brings the vertical scroll bar would be painted
// the full width first and then again beside the bar. Laid out now, its first
// paint is its only one.
void ListView::layOutAfterBatch()
{
    executeDelayedItemsLayout();
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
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

quint8 ListView::RowRules(int index) const
{
    m_model->row(index);
    return m_model->t.rows.rules(index - 1);
}

const RowJudgement *ListView::RowJudgementOf(int index) const
{
    const Row &r = m_model->row(index);
    return r.buffer == kOwned ? nullptr : m_model->t.judgements[r.buffer].get();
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
