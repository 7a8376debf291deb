#pragma once

// The rows of several batches on their way into a list, in the steps that make
// the insertion all or nothing: whatever can fail comes while the list is as
// it was (its buffers and colours, the memory the rows need, the keys); the
// rows then go in without taking memory.

#include "table_p.h"

#include <QtGlobal>

#include <vector>

class ListBatch;

namespace listdetail {

class ListModel;
struct BatchData;

class BatchInsertion
{
public:
    // Fails, with ListFullError, when the list would have too many rows.
    BatchInsertion(ListModel &model, ListBatch *const *batches, int count);
    BatchInsertion(const BatchInsertion &) = delete;
    BatchInsertion &operator=(const BatchInsertion &) = delete;

    int rows() const { return m_rows; }

    // Each batch's buffer gets its place among the list's (batches of one
    // import share it), its colours the list's. Fails, with ListFullError,
    // when the list has no room for another buffer.
    void joinBuffers();
    // Room for the rows at position pos (0-based), for their buffers and for
    // their texts set by hand; each batch's colour sets mapped to the list's.
    void makeRoom(int pos);
    // The keys, all or none: fails, with nothing taken, when one is present
    // already or memory is short.
    void takeKeys();
    // The batches' rows point at the list's buffers, texts, colours and keys.
    // A failure gives the keys back.
    void renumberRows();
    // The buffers and the texts set by hand into the list; takes no memory.
    void moveTexts();
    // The batches' rows, one after the other, into the list's from row pos on;
    // takes no memory.
    void spliceAt(int pos);

private:
    struct Join
    {
        RowTable *from;
        BatchData *data;
        size_t bufferId;
        std::vector<quint8> colourMap;
    };
    struct Renumber
    {
        RowTable *from;
        quint16 bufferId;
        quint32 ownedBase;
        std::vector<int> setMap;
    };

    template<typename F>
    void forEachRun(const Join &j, F take) const;
    void renumber(Renumber &b, qint64 &textKey);
    void giveKeysBack();

    ListModel &m_model;
    RowTable &m_to;
    ListBatch *const *m_batches;
    int m_count;
    int m_rows = 0;
    std::vector<Join> m_joins;
    size_t m_newBuffers = 0;
    std::vector<Renumber> m_renumbers;
    bool m_apart = false; // renumbered on threads, a batch each
    // The keys taken, to be given back when the rows cannot come after all.
    qsizetype m_textKeysBefore = 0;
    std::vector<qint64> m_singles, m_runs;
};

// Tests: the number of buffers a list holds, lowered (0 the list's own).
void setBufferLimitForTesting(int buffers);

} // namespace listdetail
