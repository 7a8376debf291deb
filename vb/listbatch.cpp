/*
 * Collects rows in a private table, keeping cells as ranges of one shared byte buffer where they
 * fit and as decoded strings otherwise. AddRow packs a whole row at once when it can, and else
 * goes through Add and SetSubItem, which share setBatchCell. Callers count rows from 1, the table
 * from 0.
 */
#include "vb/listbatch.h"

#include "vb/codepage.h"
#include "vb/error.h"

#include "listtable_p.h"

#include <algorithm>
#include <limits>

using namespace ListStore;

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<Data>())
{
    // Buffer and judgement slot are added together, so index 0 serves both; SetJudgement needs
    // that slot to exist.
    d->t.buffers.push_back(buffer);
    d->t.judgements.emplace_back();
}

ListBatch::~ListBatch() = default;

// Where a view lies in the batch's buffer; fails for a view outside it.
static qsizetype offsetIn(const QByteArray &buffer, QByteArrayView v)
{
    // An empty view may point anywhere, even to null, so it is settled before pointers are
    // compared.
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
    // In an owned row, base is the index of its strings in owned, not a buffer offset.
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
    RowTable &t = d->t;
    Row r = blankRow(0);
    r.base = quint32(std::min<qsizetype>(offsetIn(t.buffers[0], text), std::numeric_limits<quint32>::max()));
    setBatchCell(t, r, 0, text);
    // Numbers from 0 to kTextKey - 1 are stored as they are. Others are spelled out in textKeys
    // and stored as kTextKey plus their index there, so the size is read before the append.
    if (keyNumber >= 0 && keyNumber < kTextKey) {
        r.setKey(keyNumber);
    } else {
        r.setKey(kTextKey + t.textKeys.size());
        t.textKeys.append(QStringLiteral("qf") + QString::number(keyNumber));
    }
    t.rows.push_back(r);
    return t.rows.size();
}

int ListBatch::AddRow(qint64 keyNumber, const QByteArrayView (&cells)[7])
{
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
    // Offsets and lengths take one byte each, so the cells may span at most 255 bytes: cells at
    // 1000-1010 and 1200-1255 give lo 1000 and offsets 0 and 200. A hi of 0 means that all cells
    // are empty.
    if (hi == 0 || hi - lo > 255 || lo > qsizetype(std::numeric_limits<quint32>::max())
        || keyNumber < 0 || keyNumber >= kTextKey) {
        // The views were checked above, so none outside the buffer can stop this path with a
        // half-filled row.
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
    return t.rows.size();
}

void ListBatch::SetSubItem(int row, int j, QByteArrayView text)
{
    if (j < 1 || j > 6 || row < 1 || row > d->t.rows.size())
        outOfBounds();
    setBatchCell(d->t, d->t.rows.at(row - 1), j, text);
}

void ListBatch::SetForeColor(int row, int j, const QColor &c)
{
    checkCell(j);
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    // The row holds the id of a colour set that other rows may share, so a new id is stored and
    // the set itself stays unchanged.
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
