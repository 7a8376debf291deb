/*
 * Stores each combination of cell colours once, found again by its packed key. Set 0, with colour
 * 0 in each cell, exists from the start.
 */
#include "colours_p.h"

#include "vb/error.h"
#include "vb/text.h"

namespace listdetail {

ColourTable::ColourTable()
{
    m_colours.push_back(QBColor(0));
    m_sets.push_back(ColourSet{});
    m_setIds.insert(pack(ColourSet{}), 0);
}

quint16 ColourTable::setId(const ColourSet &s)
{
    const quint64 key = pack(s);
    const auto it = m_setIds.constFind(key);
    if (it != m_setIds.constEnd())
        return *it;
    // Ids have 16 bits: 65536 sets fit.
    if (m_sets.size() > 0xFFFF)
        throw VbError("too many colour combinations in one list");
    m_sets.push_back(s);
    const quint16 id = quint16(m_sets.size() - 1);
    m_setIds.insert(key, id);
    return id;
}

} // namespace listdetail
