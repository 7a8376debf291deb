#include "vbcontrols.h"

#include "codepage.h"
#include "rowjudgement.h"
#include "vberror.h"
#include "vbtext.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

int Twips(int twips)
{
    return qRound(twips / 15.0);
}

int PixelsToTwips(int pixels)
{
    return pixels * 15;
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}

void FitCaption(QWidget *caption, std::initializer_list<QWidget *> following)
{
    const int need = caption->sizeHint().width();
    if (need > caption->width()) {
        const auto *label = qobject_cast<const QLabel *>(caption);
        const bool right = label && (label->alignment() & Qt::AlignRight);
        caption->setGeometry(right ? caption->x() + caption->width() - need : caption->x(), caption->y(), need,
                             caption->height());
    }
    if (following.size() == 0)
        return;
    const int gap = Twips(60);
    const int shift = caption->x() + need + gap - (*following.begin())->x();
    if (shift > 0) {
        for (QWidget *w : following)
            w->move(w->x() + shift, w->y());
    }
}

void SetForeColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QColor ForeColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

namespace {

[[noreturn]] void outOfBounds()
{
    throw VbError("index out of bounds");
}

void checkCell(int j)
{
    if (j < 0 || j > 6)
        outOfBounds();
}

} // namespace

// --- Report list ------------------------------------------------------------------
//
// A row is 28 bytes: where its cells lie in the file buffer it came from, its key
// and a colour set. Cells are byte ranges within one 255-byte window of that
// buffer (a call line is 114 bytes), decoded only when the view asks. Rows whose
// cells were set as text, or lie too far apart, keep their texts in a side table.
// Rows sit in chunks so that a whole import goes in ahead of earlier rows without
// moving them, and a closed window frees a few hundred blocks, not a million.

namespace {

constexpr int kCells = 7;
constexpr quint16 kOwned = 0xFFFF;           // the row's texts are in the side table
constexpr qint64 kTextKey = qint64(1) << 47; // keys from here on index the text keys

struct Row
{
    quint32 base;   // offset of the cell window in the buffer, or the side-table index
    quint32 keyLo;  // the key: "qf" + number below kTextKey, else a text key's index
    quint16 keyHi;
    quint16 buffer; // index into the list's buffers, or kOwned
    quint16 colours; // index of the row's colour set
    quint8 cell[2 * kCells]; // offset and length of each cell within the window

    qint64 key() const { return qint64(keyLo) | (qint64(keyHi) << 32); }
    void setKey(qint64 k)
    {
        keyLo = quint32(k);
        keyHi = quint16(k >> 32);
    }
};
static_assert(sizeof(Row) == 28);

// A row with every cell empty and the default colours.
Row blankRow(qint64 key)
{
    Row r;
    std::memset(&r, 0, sizeof r);
    r.setKey(key);
    return r;
}

class RowStore
{
public:
    static constexpr int kChunk = 2048;

    int size() const { return m_size; }

    Row &at(int i) { return m_chunks[size_t(find(i))].rows[size_t(i - m_starts[size_t(m_last)])]; }
    const Row &at(int i) const { return const_cast<RowStore *>(this)->at(i); }

    void push_back(const Row &r)
    {
        if (m_chunks.empty() || m_chunks.back().count == kChunk)
            insertChunk(m_chunks.size());
        Chunk &c = m_chunks.back();
        if (c.rules)
            c.rules[size_t(c.count)] = 0;
        c.rows[size_t(c.count++)] = r;
        ++m_size;
    }

    void insert(int pos, const Row &r)
    {
        if (pos == m_size) {
            push_back(r);
            return;
        }
        size_t c = size_t(find(pos));
        int k = pos - m_starts[c];
        // At a chunk's start, the end of the chunk before takes the row when it has room.
        if (k == 0 && c > 0 && m_chunks[c - 1].count < kChunk) {
            --c;
            k = m_chunks[c].count;
        }
        if (m_chunks[c].count == kChunk) {
            if (k == 0) {
                insertChunk(c);
            } else {
                splitAt(c, k);
            }
        }
        Chunk &ch = m_chunks[c];
        std::memmove(&ch.rows[size_t(k) + 1], &ch.rows[size_t(k)], sizeof(Row) * size_t(ch.count - k));
        ch.rows[size_t(k)] = r;
        if (ch.rules) {
            std::memmove(&ch.rules[size_t(k) + 1], &ch.rules[size_t(k)], size_t(ch.count - k));
            ch.rules[size_t(k)] = 0;
        }
        ++ch.count;
        ++m_size;
        renumber(c);
    }

    // Moves every row of other to pos, other's first row becoming row pos.
    void splice(int pos, RowStore &other)
    {
        if (other.m_size == 0)
            return;
        size_t c = m_chunks.size();
        if (pos < m_size) {
            c = size_t(find(pos));
            const int k = pos - m_starts[c];
            if (k > 0) {
                splitAt(c, k);
                ++c;
            }
        }
        m_chunks.insert(m_chunks.begin() + ptrdiff_t(c), std::make_move_iterator(other.m_chunks.begin()),
                        std::make_move_iterator(other.m_chunks.end()));
        m_size += other.m_size;
        other.m_chunks.clear();
        other.m_starts.clear();
        other.m_size = 0;
        other.m_last = 0;
        m_starts.resize(m_chunks.size());
        renumber(c);
    }

    // The row's byte of ignore rules.
    quint8 rules(int i) const
    {
        const Chunk &c = m_chunks[size_t(find(i))];
        return c.rules ? c.rules[size_t(i - m_starts[size_t(m_last)])] : 0;
    }
    void setRules(int i, quint8 mask)
    {
        Chunk &c = m_chunks[size_t(find(i))];
        if (!c.rules) {
            if (mask == 0)
                return;
            c.rules = std::make_unique<quint8[]>(kChunk);
        }
        c.rules[size_t(i - m_starts[size_t(m_last)])] = mask;
    }

    template<typename F>
    void forEach(F f)
    {
        for (Chunk &c : m_chunks)
            for (int i = 0; i < c.count; ++i)
                f(c.rows[size_t(i)]);
    }

    template<typename F>
    void forEach(F f) const
    {
        for (const Chunk &c : m_chunks)
            for (int i = 0; i < c.count; ++i)
                f(c.rows[size_t(i)]);
    }

private:
    struct Chunk
    {
        std::shared_ptr<void> memory; // what the rows lie in, shared by the chunks of one block
        Row *rows = nullptr;
        // One byte a row beside the rows, made at the chunk's first non-zero
        // byte: a chunk of rows that were never greyed carries none.
        std::unique_ptr<quint8[]> rules;
        int count = 0;
    };

    // A store of more than a few chunks takes them from blocks of 2 MB in large
    // pages: written for the first time in pages of 4 KB, the rows of a big
    // import would cost one page fault per 146 rows, most of the time of adding
    // them. A block goes when the last chunk cut from it goes.
    static constexpr int kSmallChunks = 4;
    static constexpr size_t kBlock = size_t(2) << 20;
    static constexpr int kChunksPerBlock = int(kBlock / (sizeof(Row) * kChunk));

    Row *newChunk(std::shared_ptr<void> &memory)
    {
#ifdef Q_OS_LINUX
        if (m_chunks.size() >= size_t(kSmallChunks)) {
            if (!m_block || m_blockUsed == kChunksPerBlock) {
                m_block = largePageBlock();
                m_blockUsed = 0;
            }
            if (m_block) {
                memory = m_block;
                return static_cast<Row *>(m_block.get()) + size_t(m_blockUsed++) * kChunk;
            }
        }
#endif
        Row *rows = std::make_unique_for_overwrite<Row[]>(kChunk).release();
        memory = std::shared_ptr<void>(rows, [](void *p) { delete[] static_cast<Row *>(p); });
        return rows;
    }

#ifdef Q_OS_LINUX
    // 2 MB aligned to 2 MB, marked for large pages; null when the system refuses.
    static std::shared_ptr<void> largePageBlock()
    {
        void *p = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return {};
        const quintptr start = quintptr(p);
        const quintptr aligned = (start + kBlock - 1) & ~quintptr(kBlock - 1);
        if (aligned > start)
            munmap(p, aligned - start);
        if (start + 2 * kBlock > aligned + kBlock)
            munmap(reinterpret_cast<void *>(aligned + kBlock), start + 2 * kBlock - aligned - kBlock);
        void *block = reinterpret_cast<void *>(aligned);
        madvise(block, kBlock, MADV_HUGEPAGE);
        return std::shared_ptr<void>(block, [](void *b) { munmap(b, kBlock); });
    }
#endif

    // The chunk holding row i (0 <= i < size); remembered, since the view and the
    // totals walk the rows in order.
    int find(int i) const
    {
        const size_t last = size_t(m_last);
        if (last < m_chunks.size() && i >= m_starts[last] && i < m_starts[last] + m_chunks[last].count)
            return m_last;
        if (last + 1 < m_chunks.size() && i >= m_starts[last + 1] && i < m_starts[last + 1] + m_chunks[last + 1].count)
            return m_last = int(last + 1);
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), i);
        return m_last = int(it - m_starts.begin()) - 1;
    }

    void insertChunk(size_t at)
    {
        Chunk c;
        c.rows = newChunk(c.memory);
        m_chunks.insert(m_chunks.begin() + ptrdiff_t(at), std::move(c));
        m_starts.resize(m_chunks.size());
        renumber(at);
    }

    // Chunk c keeps its first k rows; the others go to a new chunk after it.
    void splitAt(size_t c, int k)
    {
        insertChunk(c + 1);
        Chunk &from = m_chunks[c];
        Chunk &to = m_chunks[c + 1];
        to.count = from.count - k;
        std::memcpy(to.rows, &from.rows[size_t(k)], sizeof(Row) * size_t(to.count));
        if (from.rules) {
            to.rules = std::make_unique<quint8[]>(kChunk);
            std::memcpy(to.rules.get(), &from.rules[size_t(k)], size_t(to.count));
        }
        from.count = k;
        renumber(c);
    }

    void renumber(size_t from)
    {
        int start = from == 0 ? 0 : m_starts[from - 1] + m_chunks[from - 1].count;
        for (size_t c = from; c < m_chunks.size(); ++c) {
            m_starts[c] = start;
            start += m_chunks[c].count;
        }
    }

    std::vector<Chunk> m_chunks;
    std::shared_ptr<void> m_block; // the block new chunks are cut from
    int m_blockUsed = 0;
    std::vector<int> m_starts; // index of each chunk's first row
    int m_size = 0;
    mutable int m_last = 0;
};

// A set of 64-bit numbers by open addressing, about eleven bytes a member.
class KeySet
{
public:
    // False when the key is present already.
    bool insert(qint64 key)
    {
        if (m_size + 1 > m_table.size() * 4 / 5)
            reserve(std::max<size_t>(m_size * 2, 64));
        size_t i = slot(key);
        while (m_table[i] != kEmpty) {
            if (m_table[i] == quint64(key))
                return false;
            i = i + 1 == m_table.size() ? 0 : i + 1;
        }
        m_table[i] = quint64(key);
        ++m_size;
        return true;
    }

    bool contains(qint64 key) const
    {
        if (m_size == 0)
            return false;
        for (size_t i = slot(key); m_table[i] != kEmpty; i = next(i)) {
            if (m_table[i] == quint64(key))
                return true;
        }
        return false;
    }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    void erase(qint64 key)
    {
        if (m_size == 0)
            return;
        size_t i = slot(key);
        while (m_table[i] != quint64(key)) {
            if (m_table[i] == kEmpty)
                return;
            i = next(i);
        }
        // Moves later members of the probe run back into the gap.
        size_t gap = i;
        for (size_t j = next(gap);; j = next(j)) {
            if (m_table[j] == kEmpty)
                break;
            const size_t home = slot(qint64(m_table[j]));
            const bool between = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
            if (!between) {
                m_table[gap] = m_table[j];
                gap = j;
            }
        }
        m_table[gap] = kEmpty;
        --m_size;
    }

    // Room for n keys at three quarters load.
    void reserve(size_t n)
    {
        const size_t capacity = n + n / 3 + 8;
        if (capacity <= m_table.size())
            return;
        std::vector<quint64> old(capacity, kEmpty);
        old.swap(m_table);
        for (quint64 k : old) {
            if (k == kEmpty)
                continue;
            size_t i = slot(qint64(k));
            while (m_table[i] != kEmpty)
                i = next(i);
            m_table[i] = k;
        }
    }

private:
    static constexpr quint64 kEmpty = ~quint64(0);

    size_t next(size_t i) const { return i + 1 == m_table.size() ? 0 : i + 1; }
    size_t slot(qint64 key) const
    {
        quint64 z = quint64(key) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return size_t(((z >> 32) * quint64(m_table.size())) >> 32);
    }

    std::vector<quint64> m_table;
    size_t m_size = 0;
};

// The numeric keys of a list. An import numbers its rows in order, so a batch's
// keys come as long runs n, n+1, n+2 ...: these are kept as ranges, a few bytes
// a batch; other keys go into the set.
class NumericKeys
{
public:
    bool contains(qint64 key) const { return inRuns(key, key) || m_singles.contains(key); }

    // False when the key is present already.
    bool insert(qint64 key)
    {
        if (inRuns(key, key))
            return false;
        return m_singles.insert(key);
    }
    void erase(qint64 key) { m_singles.erase(key); }

    // Takes the keys first..last; false, and nothing taken, when one is present.
    bool insertRun(qint64 first, qint64 last)
    {
        if (inRuns(first, last))
            return false;
        if (!m_singles.empty()) {
            for (qint64 k = first; k <= last; ++k) {
                if (m_singles.contains(k))
                    return false;
            }
        }
        m_runs.emplace(first, last);
        return true;
    }
    void eraseRun(qint64 first) { m_runs.erase(first); }

    void reserveSingles(size_t n) { m_singles.reserve(n); }
    size_t singleCount() const { return m_singles.size(); }

private:
    // Whether any key of first..last lies in a run. Runs do not overlap, so the
    // run starting last at or before `last` is the only candidate.
    bool inRuns(qint64 first, qint64 last) const
    {
        auto it = m_runs.upper_bound(last);
        if (it == m_runs.begin())
            return false;
        --it;
        return it->second >= first;
    }

    std::map<qint64, qint64> m_runs; // first key -> last key
    KeySet m_singles;
};

// "qf" and a number without leading zeros: the form the import gives its keys.
qint64 numericKey(const QString &key)
{
    const qsizetype n = key.size();
    if (n < 3 || n > 18 || key.at(0) != u'q' || key.at(1) != u'f' || (key.at(2) == u'0' && n > 3))
        return -1;
    qint64 v = 0;
    for (qsizetype i = 2; i < n; ++i) {
        const char16_t c = key.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v < kTextKey ? v : -1;
}

using CellTexts = std::array<QString, kCells>;
using ColourSet = std::array<quint8, kCells>; // an index into the colour table per cell

// Colours in use and the sets of cell colours that rows carry. Any colour reads
// back as it was set; a list holds up to 256 different colours.
class ColourTable
{
public:
    ColourTable()
    {
        m_colours.push_back(QBColor(0));
        m_sets.push_back(ColourSet{});
        m_setIds.insert(pack(ColourSet{}), 0);
    }

    const QColor &colour(quint16 set, int j) const { return m_colours[m_sets[set][size_t(j)]]; }
    const ColourSet &set(quint16 id) const { return m_sets[id]; }
    const QColor &colourAt(int index) const { return m_colours[size_t(index)]; }
    int colourCount() const { return int(m_colours.size()); }

    quint8 colourIndex(const QColor &c)
    {
        if (c == m_colours[m_lastColour])
            return quint8(m_lastColour);
        for (size_t i = 0; i < m_colours.size(); ++i) {
            if (m_colours[i] == c) {
                m_lastColour = i;
                return quint8(i);
            }
        }
        if (m_colours.size() == 256)
            throw VbError("too many colours in one list");
        m_colours.push_back(c);
        m_lastColour = m_colours.size() - 1;
        return quint8(m_lastColour);
    }

    quint16 setId(const ColourSet &s)
    {
        const quint64 key = pack(s);
        const auto it = m_setIds.constFind(key);
        if (it != m_setIds.constEnd())
            return *it;
        if (m_sets.size() > 0xFFFF)
            throw VbError("too many colour combinations in one list");
        m_sets.push_back(s);
        const quint16 id = quint16(m_sets.size() - 1);
        m_setIds.insert(key, id);
        return id;
    }

    // The set that results from giving every cell of set `from` the colour c.
    quint16 withRowColour(quint16 from, const QColor &c)
    {
        const quint8 ci = colourIndex(c);
        if (m_rowStep.valid && m_rowStep.from == from && m_rowStep.colour == ci)
            return m_rowStep.to;
        ColourSet s;
        s.fill(ci);
        const quint16 to = s == m_sets[from] ? from : setId(s);
        m_rowStep = Step{true, 0, ci, from, to};
        return to;
    }

    // The set that results from giving cell j of set `from` the colour c.
    quint16 withColour(quint16 from, int j, const QColor &c)
    {
        const quint8 ci = colourIndex(c);
        if (m_sets[from][size_t(j)] == ci)
            return from;
        Step &memo = m_steps[(from * 7u + unsigned(j) * 31u + ci * 131u) % m_steps.size()];
        if (memo.valid && memo.from == from && memo.j == j && memo.colour == ci)
            return memo.to;
        ColourSet s = m_sets[from];
        s[size_t(j)] = ci;
        const quint16 to = setId(s);
        memo = Step{true, quint8(j), ci, from, to};
        return to;
    }

private:
    static quint64 pack(const ColourSet &s)
    {
        quint64 k = 0;
        for (quint8 v : s)
            k = (k << 8) | v;
        return k;
    }

    struct Step
    {
        bool valid = false;
        quint8 j = 0;
        quint8 colour = 0;
        quint16 from = 0;
        quint16 to = 0;
    };

    std::vector<QColor> m_colours;
    size_t m_lastColour = 0;
    std::vector<ColourSet> m_sets;
    QHash<quint64, quint16> m_setIds;
    std::array<Step, 64> m_steps{};
    Step m_rowStep;
};

// Rows, their texts and colours: what a list and a batch have in common.
struct RowTable
{
    RowStore rows;
    std::vector<QByteArray> buffers;
    // Beside each buffer: what its rows were judged against (null when nothing).
    std::vector<std::shared_ptr<const RowJudgement>> judgements;
    std::vector<CellTexts> owned;
    QStringList textKeys;
    ColourTable colours;

    QByteArrayView cellBytes(const Row &r, int j) const
    {
        const QByteArray &b = buffers[r.buffer];
        return QByteArrayView(b.constData() + r.base + r.cell[2 * j], r.cell[2 * j + 1]);
    }

    QString text(const Row &r, int j) const
    {
        if (r.buffer == kOwned)
            return owned[r.base][size_t(j)];
        const QByteArrayView v = cellBytes(r, j);
        return Decode1252(v);
    }

    QString key(const Row &r) const
    {
        const qint64 k = r.key();
        return k < kTextKey ? QStringLiteral("qf") + QString::number(k) : textKeys.at(k - kTextKey);
    }

    // Gives the row its texts in the side table, so that any text can be set.
    void own(Row &r)
    {
        if (r.buffer == kOwned)
            return;
        CellTexts texts;
        for (int j = 0; j < kCells; ++j)
            texts[size_t(j)] = text(r, j);
        owned.push_back(std::move(texts));
        r.base = quint32(owned.size() - 1);
        r.buffer = kOwned;
        std::memset(r.cell, 0, sizeof r.cell);
    }

    // Cell j of a buffer row becomes the bytes at [start, start + length) of the
    // row's buffer; false when the cells would no longer fit one window.
    static bool placeCell(Row &r, int j, qsizetype start, qsizetype length)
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
            if (windowUsed || start == qsizetype(r.base)) {
                r.cell[2 * j] = quint8(start - qsizetype(r.base));
                r.cell[2 * j + 1] = quint8(length);
                return true;
            }
        }
        qsizetype lo = start, hi = start + length;
        for (int i = 0; i < kCells; ++i) {
            if (i == j || r.cell[2 * i + 1] == 0)
                continue;
            lo = std::min<qsizetype>(lo, qsizetype(r.base) + r.cell[2 * i]);
            hi = std::max<qsizetype>(hi, qsizetype(r.base) + r.cell[2 * i] + r.cell[2 * i + 1]);
        }
        if (hi - lo > 255 || lo > std::numeric_limits<quint32>::max())
            return false;
        if (lo != qsizetype(r.base)) {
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
};

} // namespace

class ListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    RowTable t;
    NumericKeys keys;
    QHash<QString, quint32> textKeyIndex;
    QStringList headers;
    QStringList columnKeys;
    mutable QByteArray scratch; // the encoded text of a cell set as text
    ListView::RowDescriber describe;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : t.rows.size();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.column() >= kCells || index.row() >= t.rows.size())
            return {};
        const Row &r = t.rows.at(index.row());
        if (role == Qt::DisplayRole)
            return t.text(r, index.column());
        if (role == Qt::ForegroundRole)
            return t.colours.colour(r.colours, index.column());
        if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && describe) {
            const QString text = describe(index.row() + 1);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers.size())
            return headers[section];
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    Row &row(int index)
    {
        if (index < 1 || index > t.rows.size())
            outOfBounds();
        return t.rows.at(index - 1);
    }
    const Row &row(int index) const { return const_cast<ListModel *>(this)->row(index); }

    void changed(int index, int col)
    {
        const QModelIndex i = this->index(index - 1, col);
        emit dataChanged(i, i);
    }

    // Takes a key or reports that it is present. Text keys get their index in
    // textKeys; numeric ones are kept as they are.
    bool takeKey(qint64 &key, const QString *text)
    {
        if (key < kTextKey)
            return keys.insert(key);
        if (textKeyIndex.contains(*text))
            return false;
        textKeyIndex.insert(*text, quint32(t.textKeys.size()));
        key = kTextKey + t.textKeys.size();
        t.textKeys.append(*text);
        return true;
    }

    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
};

struct ListBatch::Data
{
    RowTable t;
};

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<Data>())
{
    d->t.buffers.push_back(buffer);
    d->t.judgements.emplace_back();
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
    RowTable &t = d->t;
    Row r = blankRow(0);
    r.base = quint32(std::min<qsizetype>(offsetIn(t.buffers[0], text), std::numeric_limits<quint32>::max()));
    setBatchCell(t, r, 0, text);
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
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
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
    updateRowHeight();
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

ListView::~ListView()
{
    // The view lets go of the rows before they are freed, so that nothing walks
    // them while the window closes.
    setModel(nullptr);
    delete m_model;
}

void ListView::AddColumn(const QString &key, const QString &header, int widthTwips)
{
    const int c = int(m_model->headers.size());
    m_model->beginInsertColumns({}, c, c);
    m_model->headers << header;
    m_model->columnKeys << key;
    m_model->endInsertColumns();
    setColumnWidth(c, Twips(widthTwips));
}

int ListView::ColumnCount() const
{
    return int(m_model->headers.size());
}

QString ListView::ColumnKey(int column) const
{
    return m_model->columnKeys.value(column - 1);
}

void ListView::Add(int index, const QString &key, const QString &text)
{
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
    if (index < 1 || index > Count() + 1)
        outOfBounds();
    RowTable &from = batch.d->t;
    RowTable &to = m_model->t;
    const int n = from.rows.size();
    if (n == 0)
        return;

    // Buffer and colours first: a list that runs out of them fails before anything changes.
    // Rows point at their buffer and judgement together: batches of one import
    // share both and so one entry.
    const QByteArray &buffer = from.buffers[0];
    const std::shared_ptr<const RowJudgement> &judgement = from.judgements[0];
    size_t bufferId = 0;
    while (bufferId < to.buffers.size()
           && (to.buffers[bufferId].constData() != buffer.constData() || to.judgements[bufferId] != judgement))
        ++bufferId;
    if (bufferId >= kOwned)
        throw VbError("too many imports in one list");
    std::vector<quint8> colourMap(size_t(from.colours.colourCount()));
    for (int i = 0; i < from.colours.colourCount(); ++i)
        colourMap[size_t(i)] = to.colours.colourIndex(from.colours.colourAt(i));
    std::vector<int> setMap(0x10000, -1);

    // Keys: all or none. Runs of consecutive numbers are taken as ranges.
    constexpr qint64 kMinRun = 16;
    const auto forEachRun = [&](auto take) {
        qint64 first = 0, last = -2;
        from.rows.forEach([&](const Row &r) {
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
    size_t shortKeys = 0;
    forEachRun([&](qint64 first, qint64 last) {
        if (first < kTextKey && last - first + 1 < kMinRun)
            shortKeys += size_t(last - first + 1);
    });
    if (shortKeys > 0)
        m_model->keys.reserveSingles(m_model->keys.singleCount() + shortKeys);

    const qsizetype textKeysBefore = to.textKeys.size();
    std::vector<qint64> singles, runs;
    bool clash = false;
    forEachRun([&](qint64 first, qint64 last) {
        if (clash)
            return;
        if (first >= kTextKey) {
            qint64 k = first;
            clash = !m_model->takeKey(k, &from.textKeys.at(k - kTextKey));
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
    if (clash) {
        for (qint64 k : singles)
            m_model->keys.erase(k);
        for (qint64 first : runs)
            m_model->keys.eraseRun(first);
        for (qsizetype i = textKeysBefore; i < to.textKeys.size(); ++i)
            m_model->textKeyIndex.remove(to.textKeys.at(i));
        to.textKeys.resize(textKeysBefore);
        throw VbError("key is not unique in collection");
    }

    // The batch's buffer, its side-table rows and colour sets join the list's.
    if (bufferId == to.buffers.size()) {
        to.buffers.push_back(buffer);
        to.judgements.push_back(judgement);
    }
    const quint32 ownedBase = quint32(to.owned.size());
    for (CellTexts &texts : from.owned)
        to.owned.push_back(std::move(texts));
    from.owned.clear();
    qint64 textKey = kTextKey + textKeysBefore;
    from.rows.forEach([&](Row &r) {
        if (r.key() >= kTextKey)
            r.setKey(textKey++);
        if (r.buffer == kOwned)
            r.base += ownedBase;
        else
            r.buffer = quint16(bufferId);
        if (r.colours != 0) {
            int &mapped = setMap[r.colours];
            if (mapped < 0) {
                ColourSet s = from.colours.set(r.colours);
                for (quint8 &c : s)
                    c = colourMap[c];
                mapped = to.colours.setId(s);
            }
            r.colours = quint16(mapped);
        }
    });
    from.textKeys.clear();

    m_model->beginInsertRows({}, index - 1, index - 1 + n - 1);
    to.rows.splice(index - 1, from.rows);
    m_model->endInsertRows();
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

ListModel *ListView::listModel() const
{
    return m_model;
}

// --- Progress bar ------------------------------------------------------------------

namespace {
constexpr int kBarSteps = 1000;
}

VbProgressBar::VbProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, kBarSteps);
    setTextVisible(false);
    QProgressBar::setValue(0);
}

void VbProgressBar::SetMin(float v)
{
    if (!(v <= m_max))
        throw VbError("invalid property value");
    m_min = v;
    sync();
}

void VbProgressBar::SetMax(float v)
{
    if (!(v >= m_min))
        throw VbError("invalid property value");
    m_max = v;
    sync();
}

void VbProgressBar::SetValue(float v)
{
    if (!(v >= m_min && v <= m_max))
        throw VbError("invalid property value");
    m_value = v;
    sync();
}

// Qt gets a fixed range; a value left outside a changed range shows clamped.
void VbProgressBar::sync()
{
    const double span = double(m_max) - double(m_min);
    int step = 0;
    if (span > 0)
        step = qRound(qBound(0.0, (double(m_value) - double(m_min)) / span, 1.0) * kBarSteps);
    QProgressBar::setValue(step);
}

// --- Date picker ------------------------------------------------------------------

namespace {
const QDate kFirstDate(1601, 1, 1);
const QDate kLastDate(9999, 12, 31);
}

VbDatePicker::VbDatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setDateRange(kFirstDate, kLastDate);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingFromCode)
            emit Change();
    });
}

void VbDatePicker::SetValue(const QDate &d)
{
    if (!d.isValid() || d < minimumDate() || d > maximumDate())
        throw VbError("invalid property value");
    m_settingFromCode = true;
    setDate(d);
    m_settingFromCode = false;
}

void VbDatePicker::SetMinDate(const QDate &d)
{
    if (!d.isValid() || d < kFirstDate || d > maximumDate())
        throw VbError("invalid property value");
    // A value before the new earliest date moves up to it.
    m_settingFromCode = true;
    setMinimumDate(d);
    m_settingFromCode = false;
}

// --- File-open dialog ----------------------------------------------------------------

namespace {
CommonDialog::Responder g_fileResponder;
MsgBoxResponder g_msgResponder;
ModalResponder g_modalResponder;
}

void CommonDialog::SetResponder(Responder r)
{
    g_fileResponder = std::move(r);
}

QStringList CommonDialog::NameFilters() const
{
    // "Description|pattern|Description|pattern": the description is shown as it
    // is (it names its pattern itself); patterns match whatever the case.
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        if (!description.endsWith(QLatin1Char(')')))
            description += QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters << description;
    }
    if (filters.isEmpty() && !Filter.isEmpty())
        filters << Filter;
    return filters;
}

namespace {

// Qt's own file dialog writes sizes and dates in the system's locale; the
// program speaks German whatever the system is set to.
class GermanFileDetails : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        if (index.column() == 3)
            return german.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return german.formattedDataSize(files->size(source));
    }
};

} // namespace

void CommonDialog::ShowOpen(QWidget *owner)
{
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    QFileDialog dlg(owner, DialogTitle);
    // Qt's own dialog matches the patterns without regard to case, so a file
    // "anrufe.txt" is offered under "*.TXT"; the desktops' dialogs on Linux do not.
#ifndef Q_OS_WIN
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setProxyModel(new GermanFileDetails(&dlg));
#endif
    dlg.setNameFilters(NameFilters());
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(DefaultExt);
    dlg.setOption(QFileDialog::ReadOnly, true);
    QPointer<QFileDialog> guard(&dlg);
    const bool chosen = dlg.exec() == QDialog::Accepted && guard && !dlg.selectedFiles().isEmpty();
    FileName = chosen ? dlg.selectedFiles().first() : QString();
}

// --- Message box -----------------------------------------------------------------------

void SetMsgBoxResponder(MsgBoxResponder r)
{
    g_msgResponder = std::move(r);
}

int MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (g_msgResponder)
        return g_msgResponder(prompt, style, title);
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((style & 0x7) == vbYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Access keys as the desktop's own German boxes have them.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    case QMessageBox::Cancel: return vbCancel;
    default: return vbOK;
    }
}

// --- Modal display ---------------------------------------------------------------------

void SetModalResponder(ModalResponder r)
{
    g_modalResponder = std::move(r);
}

namespace {

// Ends a wait when the watched window is hidden.
class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QEventLoop &loop)
        : m_loop(loop)
    {
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

void ShowModal(QWidget *window, QWidget *owner)
{
    QPointer<QWidget> w(window);
    // exec() of a window that is already showing is not modal.
    if (window->isVisible())
        window->hide();
    if (owner && window->parentWidget() != owner)
        window->setParent(owner, window->windowFlags() | Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    if (g_modalResponder) {
        window->show();
        g_modalResponder(window);
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        dlg->exec();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (w && w->isVisible())
        loop.exec();
    if (w)
        w->removeEventFilter(&watcher);
}
