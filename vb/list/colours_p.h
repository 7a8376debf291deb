#pragma once

// The colours of a list's cells: each row carries the id of a set of cell
// colours, each an index into a table of the colours in use.

#include "rows_p.h"

#include "vb/error.h"

#include <QColor>
#include <QHash>

#include <array>
#include <vector>

namespace listdetail {

using ColourSet = std::array<quint8, kCells>; // an index into the colour table per cell

// Colours in use and the sets of cell colours that rows carry. Any colour reads
// back as it was set; a list holds up to 256 different colours.
class ColourTable
{
public:
    ColourTable();

    const QColor &colour(quint16 set, int j) const { return m_colours[m_sets[set][size_t(j)]]; }
    const ColourSet &set(quint16 id) const { return m_sets[id]; }
    const QColor &colourAt(int index) const { return m_colours[size_t(index)]; }
    int colourCount() const { return int(m_colours.size()); }
    int setCount() const { return int(m_sets.size()); }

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

    // The id of the set, a new one for a set not seen yet.
    quint16 setId(const ColourSet &s);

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

} // namespace listdetail
