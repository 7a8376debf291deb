#pragma once

// The calls of a call list read into rows of the period window's list, on
// several threads at once. Each row copies its cells out of the lines it is
// read from, so no row keeps a view into the file.

#include "import/calllist.h"
#include "import/callsource.h"
#include "import/minutetotals.h"
#include "import/rowjudgement.h"
#include "vb/error.h"
#include "vb/listview.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

struct CallReadSetup
{
    IgnoreOptions rules;                           // the prefixes those of judgement
    std::shared_ptr<const RowJudgement> judgement; // kept with every batch
    QColor grey;                                   // the colour of an ignored call's row
    qint64 firstKey = 0; // keys firstKey, firstKey + 1, ...: one more than the bytes from `from` on
    // The first call line, read already (its row is the first), and where the
    // line after it starts; without it, from where ReadCalls is told.
    QByteArray firstLine;
    bool hasFirstLine = false;
};

// One stretch of the file, read by one thread: its rows and how it ended.
struct CallReadPart
{
    // Failed: a line that does not convert, or the file that cannot be read;
    // OutOfMemory: no memory for the part's rows.
    enum End { RegionEnd, EmptyLine, FileEnd, Failed, OutOfMemory, Abandoned };

    qint64 begin = 0; // the lines that start in [begin, end) are this part's
    qint64 end = 0;
    bool startsLine = false; // begin is known to start a line

    std::unique_ptr<ListBatch> batch;
    int rows = 0; // the batch's rows as read (the batch is empty once in the list)
    End how = RegionEnd;
    bool anyLine = false;
    QByteArray lastLine; // the last line read: the empty line, the failing one, the last row's
    CallMinutesRun minutes;
};

struct CallRead
{
    bool failed = false;
    // The calls could not all be read for want of memory: nothing in the file
    // before that point fails, and the rows are not there.
    bool outOfMemory = false;
    bool anyLine = false;
    QByteArray lastLine;             // the last line read, as a reading in file order leaves it
    std::vector<CallReadPart> parts; // those whose rows are the calls, in file order
    int rows = 0;
};

// Reads the calls from offset `from` (a line's start; after the first line when
// the setup has it) to the first empty line or the end of the file, and judges
// each by the rules. The result is the same
// whatever the number of threads: the rows of every line before the end, and
// for a file with a line that fails (a date or units field that does not
// convert), the failure of the first such line before the end.
CallRead ReadCalls(const CallListSource &file, qint64 from, const CallReadSetup &setup);

// Where a reading of the calls as ReadCalls reads them, and the totals after it
// starting from 0, first fail, with the same setup: a line whose fields do not
// convert before every other failure, then the first counted call whose
// duration gives no minutes or that takes the 16-bit sum out of its range.
// Read in file order on this thread: it names the line for a message.
struct CallFailure
{
    enum Kind { None, Line, Duration, SumAbove, SumBelow };
    Kind kind = None;
    qint64 call = 0; // 1-based among the call lines
    qint16 sum = 0;  // the totals' sum before that call, for a failure of the minutes
};
CallFailure LocateCallFailure(const CallListSource &file, qint64 from, const CallReadSetup &setup);

// The same reading, begun on threads of its own at construction, so that this
// thread may do other work meanwhile (the period window built, say); Finish
// joins in and gives the result. The file and the setup must outlive it. Gone
// unfinished, it stops its threads and waits for them.
class CallReading
{
public:
    CallReading(const CallListSource &file, qint64 from, const CallReadSetup &setup);
    ~CallReading();
    CallReading(const CallReading &) = delete;
    CallReading &operator=(const CallReading &) = delete;

    // Whether threads of its own read and some of the file is still to be
    // taken up by them: work this thread does meanwhile costs the reading nothing.
    bool HelpersHaveWorkLeft() const;

    CallRead Finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// The number of threads that read `bytes` of calls.
int CallReadThreads(qint64 bytes);
// Tests: the number of threads to use whatever the size; 0 to choose again.
void SetCallReadThreadsForTesting(int threads);
