/*
 * Keeps numeric keys unique, as ranges in a map and as single keys in an open-addressed table, and
 * turns key texts into such numbers. Searches in the table go from a key's home slot to the first
 * empty one, so the table must always keep an empty slot and erase must leave no gap within a
 * probe run.
 */
#include "keys_p.h"

#include "rows_p.h"

#include <algorithm>

namespace listdetail {

bool KeySet::insert(qint64 key)
{
    // Grows before the slot is computed, as slots depend on the table's size. The first insert
    // reserves 64 keys, 64 + 21 + 8 = 93 slots; with 74 keys in, the next insert grows it. Key -1
    // must not be passed: its bits are kEmpty.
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

bool KeySet::contains(qint64 key) const
{
    if (m_size == 0)
        return false;
    for (size_t i = slot(key); m_table[i] != kEmpty; i = next(i)) {
        if (m_table[i] == quint64(key))
            return true;
    }
    return false;
}

void KeySet::erase(qint64 key)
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
        // An entry whose home lies after the gap, up to its own place, stays; others move back.
        // With the gap at 5, an entry at 6 moves if its home is 5 and stays if it is 6. The second
        // form covers runs that wrap round the end.
        const bool between = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
        if (!between) {
            m_table[gap] = m_table[j];
            gap = j;
        }
    }
    m_table[gap] = kEmpty;
    --m_size;
}

void KeySet::reserve(size_t n)
{
    const size_t capacity = n + n / 3 + 8;
    if (capacity <= m_table.size())
        return;
    // Allocated before the swap, so a failure leaves the set as it was.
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

bool NumericKeys::insertRun(qint64 first, qint64 last)
{
    if (inRuns(first, last))
        return false;
    // Both checks come before anything is stored, so a refused run leaves no trace.
    if (!m_singles.empty()) {
        for (qint64 k = first; k <= last; ++k) {
            if (m_singles.contains(k))
                return false;
        }
    }
    m_runs.emplace(first, last);
    return true;
}

qint64 numericKey(const QString &key)
{
    const qsizetype n = key.size();
    // At most 16 digits follow the prefix, so v cannot overflow. "qf0" gives 0, "qf07" gives -1.
    if (n < 3 || n > 18 || key.at(0) != u'q' || key.at(1) != u'f' || (key.at(2) == u'0' && n > 3))
        return -1;
    qint64 v = 0;
    for (qsizetype i = 2; i < n; ++i) {
        const char16_t c = key.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    // Numbers from kTextKey up stand for text keys.
    return v < kTextKey ? v : -1;
}

} // namespace listdetail
