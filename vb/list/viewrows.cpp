// The view's side of rows coming in: one by one, announced, or the rows of
// batches in one insertion, and where the view stood kept across a reset.

#include "vb/list/view.h"

#include "insert_p.h"
#include "model_p.h"

#include "vb/error.h"
#include "vb/memoryroom.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <new>

using namespace listdetail;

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
    BatchInsertion insertion(*m_model, batches, count);
    const int n = insertion.rows();
    if (n == 0)
        return;
    insertion.joinBuffers();

    // Rows announced elsewhere are taken back first; rows that come as a new
    // set keep the view's place.
    const int before = Count();
    const bool intoAnnounced = m_model->announced > 0 && m_model->announcedAt == index - 1;
    const bool asNewSet = n >= before;
    if (!intoAnnounced) {
        withdrawAnnouncedRows();
        if (asNewSet && before > 0)
            keepPlace();
    }

    insertion.makeRoom(index - 1);
    // The view's sections for the rows, which Qt takes without surviving a
    // refusal: held from here until Qt takes them, so that the threads that
    // renumber the rows cannot take that room.
    MemoryRoom room;
    if (!takeRoomForRows(before + n, room))
        throw std::bad_alloc();
    insertion.takeKeys();
    insertion.renumberRows();
    // From here on nothing takes memory but the view, whose room is made sure of.
    insertion.moveTexts();
    room.Release(); // for the view, now

    if (intoAnnounced) {
        withdraw.keep = true;
        fillAnnouncedRows(insertion, n, before);
    } else {
        insertRows(insertion, index, n, before, asNewSet);
    }
}

// Into a list whose rows were announced at this place, the view has its rows
// already: those missing are inserted, those too many removed, and the others
// change from empty to filled.
void ListView::fillAnnouncedRows(BatchInsertion &insertion, int n, int before)
{
    const int announced = m_model->announced;
    const int announcedAt = m_model->announcedAt;
    insertion.spliceAt(announcedAt);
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
}

// Into an empty list, or as many rows as it has or more, the rows come as a new
// set of rows: the hidden row header then builds its sections in one pass, in
// half the time it takes to insert them. The columns keep their widths; the
// current row and the selection move with their rows and the view stays where
// it was scrolled to, as with an insertion (the place was kept before).
void ListView::insertRows(BatchInsertion &insertion, int index, int n, int before, bool asNewSet)
{
    if (asNewSet)
        m_model->beginResetModel();
    else
        m_model->beginInsertRows({}, index - 1, index - 1 + n - 1);
    insertion.spliceAt(index - 1);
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
