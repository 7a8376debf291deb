#pragma once

// The list's row store. A row is 28 bytes: where its cells lie in the file
// buffer it came from, its key and a colour set. Cells are byte ranges within
// one 255-byte window of that buffer (a call line is 114 bytes), decoded only
// when the view asks. Rows whose cells were set as text, or lie too far apart,
// keep their texts in a side table. Rows sit in chunks so that a whole import
// goes in ahead of earlier rows without moving them, and a closed window frees
// a few hundred blocks, not a million.

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace listdetail {

constexpr int kCells = 7;

// Room in v for `more` elements beyond its size, growing as push_back would:
// a vector made ready this way step by step is not copied at every step.
template<typename V>
void reserveMore(V &v, size_t more)
{
    const size_t want = v.size() + more;
    if (want > v.capacity())
        v.reserve(std::max(want, 2 * v.capacity()));
}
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
inline Row blankRow(qint64 key)
{
    Row r;
    std::memset(&r, 0, sizeof r);
    r.setKey(key);
    return r;
}

// Beside each row one byte its maker gave it (a tag), which the list keeps
// and moves with the row.
class RowStore
{
public:
    static constexpr int kChunk = 2048;

    int size() const { return m_size; }

    // Inlined wherever it is used: batches and the view reach rows one by one.
    Q_ALWAYS_INLINE Row &at(int i) { return m_chunks[size_t(find(i))].rows[size_t(i - m_starts[size_t(m_last)])]; }
    const Row &at(int i) const { return const_cast<RowStore *>(this)->at(i); }

    void push_back(const Row &r, quint8 tag = 0)
    {
        if (m_chunks.empty() || m_chunks.back().count == kChunk)
            insertChunk(m_chunks.size());
        Chunk &c = m_chunks.back();
        if (tag != 0 && !c.tags)
            c.tags = std::make_unique<quint8[]>(kChunk);
        if (c.tags)
            c.tags[size_t(c.count)] = tag;
        c.rows[size_t(c.count++)] = r;
        ++m_size;
    }

    void insert(int pos, const Row &r);

    int chunkCount() const { return int(m_chunks.size()); }

    // What a splice of `chunks` chunks at pos needs beforehand: a chunk
    // boundary at pos and room for the chunks. Fails, for want of memory,
    // with the rows as they were; afterwards the splices at pos and at the
    // boundaries after the chunks it brings take no memory.
    void prepareSplice(int pos, int chunks);

    // Moves every row of other to pos, other's first row becoming row pos.
    void splice(int pos, RowStore &other);

    // The row's tag.
    quint8 tag(int i) const
    {
        const Chunk &c = m_chunks[size_t(find(i))];
        return c.tags ? c.tags[size_t(i - m_starts[size_t(m_last)])] : 0;
    }
    void setTag(int i, quint8 tag);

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

    // Rows from..to - 1 in order, without the remembered chunk, so that
    // several threads may walk the store at once while nothing changes it.
    template<typename F>
    void forRange(int from, int to, F f) const
    {
        if (from >= to)
            return;
        size_t c = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), from) - m_starts.begin()) - 1;
        int i = from - m_starts[c];
        for (int n = from; n < to; ++n) {
            while (i >= m_chunks[c].count) {
                ++c;
                i = 0;
            }
            f(m_chunks[c].rows[size_t(i++)]);
        }
    }

    // The memory the rows lie in, chunk by chunk.
    template<typename F>
    void forEachChunkMemory(F f) const
    {
        for (const Chunk &c : m_chunks)
            f(static_cast<const void *>(c.rows), sizeof(Row) * size_t(kChunk));
    }

    // A store filled on a thread among several takes its blocks in small pages
    // from the first chunk on, each in one call to the system: its rows are
    // fewer, large pages come slowly, and every call to the system about memory
    // holds up the other threads' first writes to theirs.
    void setLargePages(bool on) { m_largePages = on; }

    // Room for that many more rows taken from the system now, on this thread:
    // a store filled on a thread among several then asks it for none, and no
    // call that changes the process's memory map holds up the others' first
    // writes to their pages.
    void reserve(int rows);

private:
    struct Chunk
    {
        std::shared_ptr<void> memory; // what the rows lie in, shared by the chunks of one block
        Row *rows = nullptr;
        // One byte a row beside the rows, made at the chunk's first non-zero
        // byte: a chunk of rows that were never tagged carries none.
        std::unique_ptr<quint8[]> tags;
        int count = 0;
    };

    // A store of more than a few chunks takes them from blocks of 2 MB in large
    // pages: written for the first time in pages of 4 KB, the rows of a big
    // import would cost one page fault per 146 rows, most of the time of adding
    // them. A block goes when the last chunk cut from it goes.
    static constexpr int kSmallChunks = 4;
    static constexpr size_t kBlock = size_t(2) << 20;
    static constexpr int kChunksPerBlock = int(kBlock / (sizeof(Row) * kChunk));

    Row *newChunk(std::shared_ptr<void> &memory);
    // 2 MB aligned to 2 MB, marked for large pages; null when the system refuses.
    static std::shared_ptr<void> largePageBlock();
    // 2 MB in one call to the system, in small pages as it comes.
    static std::shared_ptr<void> plainBlock();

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

    void insertChunk(size_t at);
    // Chunk c keeps its first k rows; the others go to a new chunk after it.
    void splitAt(size_t c, int k);
    void renumber(size_t from);

    std::vector<Chunk> m_chunks;
    std::shared_ptr<void> m_block; // the block new chunks are cut from
    std::vector<std::shared_ptr<void>> m_spareBlocks; // reserved, not cut from yet
    int m_blockUsed = 0;
    bool m_largePages = true;
    std::vector<int> m_starts; // index of each chunk's first row
    int m_size = 0;
    mutable int m_last = 0;
};

} // namespace listdetail
