#pragma once

// The keys of a list's rows: numbers for the keys the import gives ("qf" and a
// number), kept mostly as ranges.

#include <QString>
#include <QtGlobal>

#include <map>
#include <vector>

namespace listdetail {

// A set of 64-bit numbers by open addressing, about eleven bytes a member.
class KeySet
{
public:
    // False when the key is present already.
    bool insert(qint64 key);
    bool contains(qint64 key) const;
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    void erase(qint64 key);
    // Room for n keys at three quarters load.
    void reserve(size_t n);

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
    bool insertRun(qint64 first, qint64 last);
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

// "qf" and a number without leading zeros, the form the import gives its keys:
// the number; -1 for any other key.
qint64 numericKey(const QString &key);

} // namespace listdetail
