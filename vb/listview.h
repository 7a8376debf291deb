#pragma once

// A report list with 1-based rows, unique keys and per-cell colours, over a
// compact store of rows, and the batch in which an import builds its rows.

#include "vb/list/batch.h"
#include "vb/list/view.h"
