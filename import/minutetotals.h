#pragma once

// The 16-bit minute totals: the import's sum of the counted calls' minutes,
// which fails where a 16-bit sum would leave its range or meet a duration it
// cannot read, and the runs of rows that such a sum can take at once.

#include "import/calllist.h"
#include "vb/error.h"
#include "vb/text.h"

#include <QByteArrayView>

#include <algorithm>

// The counted calls' minutes of a run of rows: the sum and the lowest and highest
// running sum on the way, so that a 16-bit sum started from any value can tell
// whether it would leave its range within the run. Unreadable: a counted call's
// duration that CallMinutes rejects.
struct CallMinutesRun
{
    qint64 sum = 0;
    qint64 low = 0;
    qint64 high = 0;
    bool unreadable = false;

    // A counted call's duration; once one is unreadable the run stays so, and
    // the totals read its rows one by one to fail where they fail.
    void Add(QByteArrayView duration)
    {
        if (unreadable)
            return;
        try {
            sum += CallMinutes(duration);
            low = std::min(low, sum);
            high = std::max(high, sum);
        } catch (const VbError &) {
            unreadable = true;
        }
    }

    // Whether a 16-bit sum standing at `from` takes the whole run without
    // failing on the way.
    bool FitsFrom(qint64 from) const { return !unreadable && from + low >= -32768 && from + high <= 32767; }
};

// A 16-bit sum of minutes, added up run by run, or call by call where a run
// would not fit; it stops at the first call that fails and keeps the value it
// had reached before it.
struct MinuteTotal
{
    qint16 sum = 0;
    bool failed = false;

    // A run whole; false when it does not fit, and nothing is added.
    bool AddRun(const CallMinutesRun &m)
    {
        if (failed || !m.FitsFrom(sum))
            return false;
        sum = qint16(sum + m.sum);
        return true;
    }
    // One counted call's duration; a failure stops the sum.
    void AddCall(QByteArrayView duration)
    {
        if (failed)
            return;
        try {
            sum = AddInt16(sum, CallMinutes(duration));
        } catch (const VbError &) {
            failed = true;
        }
    }
};
