#include "insert_p.h"

#include "batchdata_p.h"
#include "model_p.h"

#include "vb/list/batch.h"
#include "vb/list/view.h"
#include "vb/threadfan.h"

#include <QThread>

#include <algorithm>
#include <limits>

namespace listdetail {

namespace {

int g_bufferLimit = 0;

size_t bufferLimit()
{
    return g_bufferLimit > 0 ? size_t(std::min<int>(g_bufferLimit, kOwned)) : size_t(kOwned);
}

// Keys in runs shorter than this are taken one by one.
constexpr qint64 kMinRun = 16;

} // namespace

void setBufferLimitForTesting(int buffers)
{
    g_bufferLimit = std::max(0, buffers);
}

BatchInsertion::BatchInsertion(ListModel &model, ListBatch *const *batches, int count)
    : m_model(model)
    , m_to(model.t)
    , m_batches(batches)
    , m_count(count)
{
    qint64 rowsToCome = 0;
    for (int b = 0; b < count; ++b)
        rowsToCome += batches[b]->d->t.rows.size();
    if (rowsToCome + m_to.rows.size() > std::numeric_limits<int>::max())
        throw ListFullError("too many rows in one list");
    m_rows = int(rowsToCome);
}

void BatchInsertion::joinBuffers()
{
    // Rows point at their buffer and context together: batches of one import
    // share both and so one entry.
    RowTable &to = m_to;
    m_joins.reserve(size_t(m_count));
    for (int b = 0; b < m_count; ++b) {
        BatchData *data = m_batches[b]->d.get();
        RowTable &from = data->t;
        if (from.rows.size() == 0)
            continue;
        data->closeCells();
        if (data->ownsCells)
            from.buffers[0].squeeze(); // the room reserved and not written goes
        const QByteArray &buffer = from.buffers[0];
        const std::shared_ptr<const ListRowContext> &context = from.contexts[0];
        size_t bufferId = 0;
        while (bufferId < to.buffers.size()
               && (to.buffers[bufferId].constData() != buffer.constData() || to.contexts[bufferId] != context))
            ++bufferId;
        if (bufferId == to.buffers.size()) {
            // Another batch of this call may have the same buffer already.
            for (const Join &j : m_joins) {
                if (j.bufferId >= to.buffers.size() && j.from->buffers[0].constData() == buffer.constData()
                    && j.from->contexts[0] == context) {
                    bufferId = j.bufferId;
                    break;
                }
            }
            if (bufferId == to.buffers.size())
                bufferId = to.buffers.size() + m_newBuffers++;
        }
        if (bufferId >= bufferLimit())
            throw ListFullError("too many imports in one list");
        std::vector<quint8> colourMap(size_t(from.colours.colourCount()));
        for (int i = 0; i < from.colours.colourCount(); ++i)
            colourMap[size_t(i)] = to.colours.colourIndex(from.colours.colourAt(i));
        m_joins.push_back(Join{&from, data, bufferId, std::move(colourMap)});
    }
}

void BatchInsertion::makeRoom(int pos)
{
    RowTable &to = m_to;
    size_t ownedToCome = 0;
    int chunksToCome = 0;
    for (const Join &j : m_joins) {
        ownedToCome += j.from->owned.size();
        chunksToCome += j.from->rows.chunkCount();
    }
    reserveMore(to.buffers, m_newBuffers);
    reserveMore(to.contexts, m_newBuffers);
    reserveMore(to.owned, ownedToCome);
    to.rows.prepareSplice(pos, chunksToCome);

    // Each batch's few colour sets are mapped to the list's now, so that
    // renumbering its rows touches nothing shared: the batches of a large
    // insertion do it on threads of their own.
    m_renumbers.reserve(m_joins.size());
    m_apart = m_joins.size() > 1 && m_rows >= 200000;
    size_t ownedBase = to.owned.size();
    for (Join &j : m_joins) {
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
            m_apart = false;
        }
        m_apart = m_apart && j.data->oneRun; // text keys are numbered in list order
        m_renumbers.push_back(Renumber{&from, quint16(j.bufferId), quint32(ownedBase), std::move(setMap)});
        ownedBase += from.owned.size();
    }
}

// Runs of consecutive numbers, each given to take(first, last); a text key is
// a run of its own. A batch numbered in order is one run, known without
// looking at its rows.
template<typename F>
void BatchInsertion::forEachRun(const Join &j, F take) const
{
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
}

void BatchInsertion::takeKeys()
{
    // Long runs are taken as ranges, the other keys one by one.
    size_t shortKeys = 0, longRuns = 0;
    for (const Join &j : m_joins) {
        forEachRun(j, [&](qint64 first, qint64 last) {
            if (first < kTextKey && last - first + 1 < kMinRun)
                shortKeys += size_t(last - first + 1);
            else if (first < kTextKey)
                ++longRuns;
        });
    }
    if (shortKeys > 0)
        m_model.keys.reserveSingles(m_model.keys.singleCount() + shortKeys);

    m_textKeysBefore = m_to.textKeys.size();
    m_singles.reserve(shortKeys);
    m_runs.reserve(longRuns);
    bool clash = false;
    try {
        for (const Join &j : m_joins) {
            forEachRun(j, [&](qint64 first, qint64 last) {
                if (clash)
                    return;
                if (first >= kTextKey) {
                    qint64 k = first;
                    clash = !m_model.takeKey(k, &j.from->textKeys.at(k - kTextKey));
                } else if (last - first + 1 >= kMinRun) {
                    clash = !m_model.keys.insertRun(first, last);
                    if (!clash)
                        m_runs.push_back(first);
                } else {
                    for (qint64 k = first; k <= last && !clash; ++k) {
                        clash = !m_model.keys.insert(k);
                        if (!clash)
                            m_singles.push_back(k);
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
}

void BatchInsertion::giveKeysBack()
{
    for (qint64 k : m_singles)
        m_model.keys.erase(k);
    for (qint64 first : m_runs)
        m_model.keys.eraseRun(first);
    for (qsizetype i = m_textKeysBefore; i < m_to.textKeys.size(); ++i)
        m_model.textKeyIndex.remove(m_to.textKeys.at(i));
    m_to.textKeys.resize(m_textKeysBefore);
}

void BatchInsertion::renumber(Renumber &b, qint64 &textKey)
{
    RowTable &to = m_to;
    const quint16 bufferId = b.bufferId;
    const quint32 ownedBase = b.ownedBase;
    std::vector<int> &setMap = b.setMap;
    RowTable &from = *b.from;
    from.rows.forEach([&](Row &r) {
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
}

void BatchInsertion::renumberRows()
{
    qint64 textKey = kTextKey + m_textKeysBefore;
    try {
        if (m_apart) {
            // One thread a core at most, each taking the next batch in turn. Every
            // colour set is mapped already, and the batches have no text keys:
            // nothing here takes memory or touches what another batch does.
            const int threads = int(std::min(m_renumbers.size(), size_t(std::max(1, QThread::idealThreadCount()))));
            RunOnThreads(threads, int(m_renumbers.size()), [&](int i) {
                qint64 none = textKey;
                renumber(m_renumbers[size_t(i)], none);
            });
        } else {
            // A batch of many colour sets maps the rest as it meets them: the
            // batch, not the list, is left half done when memory is short.
            for (Renumber &b : m_renumbers)
                renumber(b, textKey);
        }
    } catch (...) {
        giveKeysBack();
        throw;
    }
}

void BatchInsertion::moveTexts()
{
    RowTable &to = m_to;
    for (Join &j : m_joins) {
        RowTable &from = *j.from;
        if (j.bufferId == to.buffers.size()) {
            to.buffers.push_back(from.buffers[0]);
            to.contexts.push_back(from.contexts[0]);
        }
        for (CellTexts &texts : from.owned)
            to.owned.push_back(std::move(texts));
        from.owned.clear();
    }
}

void BatchInsertion::spliceAt(int pos)
{
    for (Join &j : m_joins) {
        const int rows = j.from->rows.size();
        m_to.rows.splice(pos, j.from->rows);
        pos += rows;
        j.data->oneRun = true;
    }
}

} // namespace listdetail
