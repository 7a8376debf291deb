#pragma once

// Which rows of the period window's list the totals count. An ignored call's
// row is light grey, and that colour alone marks it: every other row counts,
// whoever made it and whatever its texts say.

#include "vb/listview.h"
#include "vb/text.h"

#include <QColor>

// The text colour of an ignored call's row: palette colour 7, light grey.
inline QColor IgnoredCallColour()
{
    return QBColor(7);
}

// Whether the totals count row (1-based) of the list.
inline bool IsCounted(const ListView &list, int row)
{
    return !list.IsForeColor(row, 0, IgnoredCallColour());
}
