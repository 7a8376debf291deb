#pragma once

// Part of the list's private row store, included by vb/listview.cpp alone: its
// types keep internal linkage there, as they had in one file, so that the
// compiler inlines the row loops as freely as before.

#include "listrows_p.h"

#include <QString>

#include <algorithm>
#include <map>
#include <vector>

namespace {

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

} // namespace
