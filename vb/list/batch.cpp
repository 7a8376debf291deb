/*
 * Builds rows whose cells are offsets into one byte buffer. A row holds a 32-bit base and, for
 * each cell, a byte of offset and a byte of length, so its texts must share a window of 255 bytes;
 * a row that can't do so gets decoded texts of its own. AddRowCopy writes its usual rows directly
 * and hands the others to AddRow, which in turn falls back on Add and SetSubItem. Methods that go
 * by the buffer's size call closeCells first, because AddRowCopy leaves it open.
 */
#include "vb/list/batch.h"

#include "batchdata_p.h"

#include "vb/codepage.h"
#include "vb/error.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace listdetail;

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<BatchData>())
{
    d->t.buffers.push_back(buffer);
    // SetRowContext assigns to entry 0, so the entry must exist from the start.
    d->t.contexts.emplace_back();
}

ListBatch::ListBatch()
    : d(std::make_unique<BatchData>())
{
    d->t.buffers.emplace_back();
    d->t.contexts.emplace_back();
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
void BatchData::openCells(qsizetype more)
{
    QByteArray &b = t.buffers[0];
    // An open buffer's size is its capacity, so cellsUsed alone knows what is written; cutting
    // back to it also spares a reserve from copying unwritten bytes.
    if (cellsOpen)
        b.resize(cellsUsed);
    else
        cellsUsed = b.size();
    const qsizetype want = cellsUsed + more;
    // Doubling keeps reallocations rare: with 980 of 1000 bytes used and 60 more wanted, 2000 are
    // reserved. Rows hold offsets, not pointers, so they stay right when the buffer moves.
    if (b.capacity() < want)
        b.reserve(std::max(want, 2 * b.capacity()));
    b.resize(b.capacity()); // the bytes past those written are left as they are
    cellsOpen = true;
}

void BatchData::closeCells()
{
    if (cellsOpen) {
        t.buffers[0].resize(cellsUsed);
        cellsOpen = false;
    }
}

int ListBatch::AddRowCopy(qint64 keyNumber, const QByteArrayView (&cells)[7], quint8 tag, const QColor *rowColour,
                          QByteArrayView within)
{
    RowTable &t = d->t;
    if (!d->ownsCells)
        throw VbError("the batch's cells are not its own");
    // When every cell lies in `within` with 32 of its bytes after its start,
    // each is copied in one step of 32 bytes; the next cell overwrites what
    // came with it.
    constexpr qsizetype kStep = 32;
    // The built-in <= is unspecified for pointers into different objects; std::less_equal gives a
    // total order.
    const std::less_equal<const char *> le;
    const char *first = within.data();
    // The last start from which 32 bytes can be read: with 100 bytes in `within`, a cell starting
    // at 70 rules out the wide copy, as 68 is the limit.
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
        // The spare 32 bytes are needed even after the last cell: an empty one starts at `total`
        // and still writes a whole step.
        if (!d->cellsOpen || d->cellsUsed + total + kStep > t.buffers[0].size())
            d->openCells(total + kStep);
        const qsizetype base = d->cellsUsed;
        // A base beyond 32 bits can't be stored in the row, which then goes the general way.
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
                    // Cells of 5, 0 and 8 bytes give the pairs (0,5), (0,0) and (5,8).
                    r.cell[2 * j] = size == 0 ? 0 : at;
                    r.cell[2 * j + 1] = size;
                    at = quint8(at + size);
                }
            } else {
                for (int j = 0; j < kCells; ++j) {
                    const QByteArrayView &v = cells[j];
                    const qsizetype size = v.size();
                    // memcpy must not be given a null pointer, which an empty view may hold, even
                    // for no bytes.
                    if (size > 0)
                        std::memcpy(out + at, v.data(), size_t(size));
                    r.cell[2 * j] = size == 0 ? 0 : at;
                    r.cell[2 * j + 1] = quint8(size);
                    at = quint8(at + size);
                }
            }
            t.rows.push_back(r, tag);
            d->cellsUsed = base + total;
            // Comes after push_back, since addedKey knows the first key by a row count of 1.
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
        // Views are taken after the resize, which may have moved the buffer.
        copied[j] = QByteArrayView(b.constData() + base + at, cells[j].size());
        at += cells[j].size();
    }
    const int row = AddRow(keyNumber, copied);
    if (rowColour)
        SetRowForeColor(row, *rowColour);
    if (tag)
        SetRowTag(row, tag);
    return row;
}

ListBatch::~ListBatch() = default;

namespace {

// Cell j of a buffer row becomes the bytes at [start, start + length) of the
// row's buffer; false when the cells would no longer fit one window.
bool placeCell(Row &r, int j, qsizetype start, qsizetype length)
{
    if (length == 0) {
        r.cell[2 * j] = r.cell[2 * j + 1] = 0;
        return true;
    }
    // The usual case: the cell lies within the row's window as it is.
    if (start >= qsizetype(r.base) && start + length <= qsizetype(r.base) + 255) {
        bool windowUsed = false;
        for (int i = 0; i < kCells && !windowUsed; ++i)
            windowUsed = i != j && r.cell[2 * i + 1] != 0;
        // When no other cell has text, the base moves to this cell's start, leaving the window
        // free for what follows: with base 1000 and a lone cell at 1100, the base becomes 1100.
        if (windowUsed || start == qsizetype(r.base)) {
            r.cell[2 * j] = quint8(start - qsizetype(r.base));
            r.cell[2 * j + 1] = quint8(length);
            return true;
        }
    }
    // The smallest window holding this cell and the others with text. With base 1000, a cell at
    // offset 10 of length 20 and a new one at 990 of length 5, it runs from 990 to 1030; the old
    // offset becomes 20.
    qsizetype lo = start, hi = start + length;
    for (int i = 0; i < kCells; ++i) {
        if (i == j || r.cell[2 * i + 1] == 0)
            continue;
        lo = std::min<qsizetype>(lo, qsizetype(r.base) + r.cell[2 * i]);
        hi = std::max<qsizetype>(hi, qsizetype(r.base) + r.cell[2 * i] + r.cell[2 * i + 1]);
    }
    // Refuses before anything in the row is changed, so the caller can still read its old cells.
    if (hi - lo > 255 || lo > std::numeric_limits<quint32>::max())
        return false;
    if (lo != qsizetype(r.base)) {
        // The other offsets are recomputed while r.base still holds the old base.
        for (int i = 0; i < kCells; ++i) {
            if (i != j && r.cell[2 * i + 1] != 0)
                r.cell[2 * i] = quint8(qsizetype(r.base) + r.cell[2 * i] - lo);
        }
        r.base = quint32(lo);
    }
    r.cell[2 * j] = quint8(start - lo);
    r.cell[2 * j + 1] = quint8(length);
    return true;
}

// Where a view lies in the batch's buffer; fails for a view outside it.
qsizetype offsetIn(const QByteArray &buffer, QByteArrayView v)
{
    // An empty view may point anywhere, or nowhere.
    if (v.isEmpty())
        return 0;
    const char *b = buffer.constData();
    if (v.data() < b || v.data() + v.size() > b + buffer.size())
        throw VbError("text outside the batch's buffer");
    return v.data() - b;
}

void setBatchCell(RowTable &t, Row &r, int j, QByteArrayView text)
{
    const qsizetype start = offsetIn(t.buffers[0], text);
    // In such a row, base is an index into t.owned, not a place in the buffer.
    if (r.buffer == kOwned) {
        t.owned[r.base][size_t(j)] = Decode1252(text);
        return;
    }
    if (!placeCell(r, j, start, text.size())) {
        // Must precede the next line, which uses the base as own() leaves it.
        t.own(r);
        t.owned[r.base][size_t(j)] = Decode1252(text);
    }
}

} // namespace

int ListBatch::Add(qint64 keyNumber, QByteArrayView text)
{
    d->closeCells();
    RowTable &t = d->t;
    Row r = blankRow(0);
    // Starting the window at the text lets placeCell accept it at once. A start beyond 32 bits is
    // clamped here and refused there, which gives the row its own texts.
    r.base = quint32(std::min<qsizetype>(offsetIn(t.buffers[0], text), std::numeric_limits<quint32>::max()));
    setBatchCell(t, r, 0, text);
    if (keyNumber >= 0 && keyNumber < kTextKey) {
        r.setKey(keyNumber);
    } else {
        // Keys outside the numeric range are kept as text, and the row stores kTextKey plus the
        // index; the size is read before the append, so the first gets index 0.
        r.setKey(kTextKey + t.textKeys.size());
        t.textKeys.append(QStringLiteral("qf") + QString::number(keyNumber));
        // A text key ends the run even when its number would continue it.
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
    // hi stays 0 when all cells are empty. A row spanning 100 to 400 needs 300 bytes and also goes
    // cell by cell.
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
        // With lo at 1000, a cell of 9 bytes at 1012 becomes (12,9).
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
    // Otherwise offsetIn would accept views into the unwritten part of an open buffer.
    d->closeCells();
    setBatchCell(d->t, d->t.rows.at(row - 1), j, text);
}

void ListBatch::SetForeColor(int row, int j, const QColor &c)
{
    checkCell(j);
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    // Rows share colour sets, so the row takes another set's id and the set itself stays
    // unchanged.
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

void ListBatch::SetRowTag(int row, quint8 tag)
{
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    d->t.rows.setTag(row - 1, tag);
}

void ListBatch::SetRowContext(std::shared_ptr<const ListRowContext> context)
{
    // A later call replaces the context instead of adding an entry.
    d->t.contexts[0] = std::move(context);
}
