/*
 * Keeps rows in chunks of up to 2048, so that an insertion moves at most one chunk's rows and a
 * splice moves chunk records instead of rows. m_starts runs parallel to m_chunks and find()
 * searches it, so changes that shift later chunks end in renumber(). Chunk memory comes through
 * newChunk(), from the heap or, on Linux, from 2 MB blocks that several chunks share.
 */
#include "rows_p.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace listdetail {

void RowStore::insert(int pos, const Row &r)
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
            // The new empty chunk takes index c and receives the row; the full one moves to c + 1
            // untouched.
            insertChunk(c);
        } else {
            splitAt(c, k);
        }
    }
    Chunk &ch = m_chunks[c];
    std::memmove(&ch.rows[size_t(k) + 1], &ch.rows[size_t(k)], sizeof(Row) * size_t(ch.count - k));
    ch.rows[size_t(k)] = r;
    if (ch.tags) {
        std::memmove(&ch.tags[size_t(k) + 1], &ch.tags[size_t(k)], size_t(ch.count - k));
        ch.tags[size_t(k)] = 0;
    }
    ++ch.count;
    ++m_size;
    renumber(c);
}

void RowStore::prepareSplice(int pos, int chunks)
{
    // One slot beyond the chunks asked for, for the chunk that a split at pos adds.
    reserveMore(m_chunks, size_t(chunks) + 1);
    reserveMore(m_starts, size_t(chunks) + 1); // as many as the chunks
    if (pos > 0 && pos < m_size) {
        const size_t c = size_t(find(pos));
        const int k = pos - m_starts[c];
        if (k > 0)
            splitAt(c, k);
    }
}

void RowStore::splice(int pos, RowStore &other)
{
    if (other.m_size == 0)
        return;
    // Room first: a failure leaves both stores as they were.
    reserveMore(m_chunks, other.m_chunks.size() + 1);
    reserveMore(m_starts, other.m_chunks.size() + 1);
    size_t c = m_chunks.size();
    if (pos < m_size) {
        c = size_t(find(pos));
        const int k = pos - m_starts[c];
        // Splicing at 3000 into chunks of 2048 and 1000 rows splits the second after 952 rows;
        // other's chunks go between the halves.
        if (k > 0) {
            splitAt(c, k);
            ++c;
        }
    }
    // The rows stay at their addresses, and each record's share in its memory keeps that alive
    // after other is gone.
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

void RowStore::setTag(int i, quint8 tag)
{
    Chunk &c = m_chunks[size_t(find(i))];
    if (!c.tags) {
        if (tag == 0)
            return;
        // The array starts zeroed, so the chunk's other rows still read as untagged.
        c.tags = std::make_unique<quint8[]>(kChunk);
    }
    // find() above has set m_last to this row's chunk.
    c.tags[size_t(i - m_starts[size_t(m_last)])] = tag;
}

void RowStore::reserve(int rows)
{
    if (rows <= 0)
        return;
    const size_t chunks = size_t(rows + kChunk - 1) / kChunk;
    m_chunks.reserve(m_chunks.size() + chunks);
    m_starts.reserve(m_chunks.size() + chunks);
#ifdef Q_OS_LINUX
    // Chunks left in the current block count first. A refused block ends the loop, and newChunk()
    // asks again when it needs one.
    int room = m_block ? kChunksPerBlock - m_blockUsed : 0;
    while (room < int(chunks)) {
        std::shared_ptr<void> block = m_largePages ? largePageBlock() : plainBlock();
        if (!block)
            break;
        m_spareBlocks.push_back(std::move(block));
        room += kChunksPerBlock;
    }
#endif
}

Row *RowStore::newChunk(std::shared_ptr<void> &memory)
{
#ifdef Q_OS_LINUX
    // With large pages on, the first four chunks come from the heap, so a short list takes no 2 MB
    // block.
    if (!m_largePages || m_chunks.size() >= size_t(kSmallChunks)) {
        if (!m_block || m_blockUsed == kChunksPerBlock) {
            if (!m_spareBlocks.empty()) {
                m_block = std::move(m_spareBlocks.back());
                m_spareBlocks.pop_back();
            } else {
                m_block = m_largePages ? largePageBlock() : plainBlock();
            }
            m_blockUsed = 0;
        }
        if (m_block) {
            memory = m_block;
            return static_cast<Row *>(m_block.get()) + size_t(m_blockUsed++) * kChunk;
        }
    }
#endif
    // Also reached when the system refuses a block. The rows are left uninitialised, as nothing
    // reads past a chunk's count.
    Row *rows = std::make_unique_for_overwrite<Row[]>(kChunk).release();
    memory = std::shared_ptr<void>(rows, [](void *p) { delete[] static_cast<Row *>(p); });
    return rows;
}

std::shared_ptr<void> RowStore::largePageBlock()
{
#ifdef Q_OS_LINUX
    // Twice the size is mapped so that an aligned 2 MB lies inside wherever it starts: from 5 MB,
    // the part from 6 to 8 MB stays and 1 MB at either end goes back.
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
#else
    return {};
#endif
}

std::shared_ptr<void> RowStore::plainBlock()
{
#ifdef Q_OS_LINUX
    void *p = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return {};
    return std::shared_ptr<void>(p, [](void *b) { munmap(b, kBlock); });
#else
    return {};
#endif
}

void RowStore::insertChunk(size_t at)
{
    Chunk c;
    c.rows = newChunk(c.memory);
    // Room in both vectors before either changes: a failure leaves the store as it was.
    reserveMore(m_starts, 1);
    m_chunks.insert(m_chunks.begin() + ptrdiff_t(at), std::move(c));
    m_starts.resize(m_chunks.size());
    renumber(at);
}

void RowStore::splitAt(size_t c, int k)
{
    // Everything the split takes first: a failure leaves the store as it was.
    std::unique_ptr<quint8[]> tags;
    if (m_chunks[c].tags)
        tags = std::make_unique<quint8[]>(kChunk);
    insertChunk(c + 1);
    // Taken only now, since insertChunk() may move the vector's elements.
    Chunk &from = m_chunks[c];
    Chunk &to = m_chunks[c + 1];
    to.count = from.count - k;
    std::memcpy(to.rows, &from.rows[size_t(k)], sizeof(Row) * size_t(to.count));
    if (tags) {
        to.tags = std::move(tags);
        std::memcpy(to.tags.get(), &from.tags[size_t(k)], size_t(to.count));
    }
    // Tag bytes past k stay behind unread: adding a row there writes its byte afresh.
    from.count = k;
    // insertChunk() numbered the chunks before the rows were divided.
    renumber(c);
}

void RowStore::renumber(size_t from)
{
    // Relies on the starts before this chunk being right and on m_starts being as long as
    // m_chunks.
    int start = from == 0 ? 0 : m_starts[from - 1] + m_chunks[from - 1].count;
    for (size_t c = from; c < m_chunks.size(); ++c) {
        m_starts[c] = start;
        start += m_chunks[c].count;
    }
}

} // namespace listdetail
