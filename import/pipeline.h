#pragma once

// One import of a call list, without any window: the file read, its header
// skipped, the automatic period taken from the first call, the calls read into
// rows on several threads and judged by the ignore rules, and the minutes of
// the new rows and of the rows already in the period's list added up. The
// result is what the period window then shows, or why it shows nothing.

#include "import/callread.h"
#include "import/fileimport.h"
#include "vb/backgroundwork.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ListView;
class ListBatch;

// Where the calls come from: a path, or a call list already in memory.
struct ImportSource
{
    QString path;
    std::optional<QByteArray> data;
};

struct ImportOptions
{
    // The period open now, or the provisional one; an automatic period replaces it.
    QDate von, bis;
    // The first call's date opens a new period (to the day before the same day
    // a month later), which every call is then judged against.
    bool automaticPeriod = false;
    // A call list given by name: judged whole before anything of it is shown,
    // and refused (Refused) where the import would fail.
    bool judgeWhole = false;
    // The rules' switches, asked once when the first call is there (a stray
    // digit count then fails the run); the period is the run's own.
    std::function<IgnoreOptions()> rules;
    // Where the run tells how far it has read (the bytes of the file's size),
    // and whether to stop: a run cancelled ends as Cancelled, nothing of it kept.
    BackgroundProgress *progress = nullptr;
};

// What a run tells while the helpers read the calls, on the calling thread.
struct ImportReading
{
    qint64 keys = 0;       // the key numbers the rows take
    int announcedRows = 0; // about as many rows as will come, when so many that a list
                           // should make ready for them now; else 0
    bool periodTaken = false;
    QDate von, bis;        // the run's period
};

struct ImportHooks
{
    // The first of `count` key numbers in a row for the new rows; without it 1.
    std::function<qint64(qint64 count)> reserveKeys;
    // Called once as the helpers begin to read (not for a file without calls);
    // what it does costs the reading nothing. It may return before its work
    // is done, and awaitReading (when given) then waits for that work: it is
    // called before the earlier rows are looked at and before the import ends,
    // however it ends.
    std::function<void(const ImportReading &)> onReading;
    std::function<void()> awaitReading;
};

struct ImportResult
{
    enum Outcome {
        Imported,    // the rows and the sum are there (the sum may still fail: totalsFail)
        Failed,      // the general import failure
        Refused,     // a file judged whole that the import would fail on: fault, line
        OutOfMemory, // no memory for the rows: nothing imported
        ListFull,    // no room in the list for the rows (told by whoever puts them in)
        Cancelled,   // stopped when asked to: nothing imported
    };
    Outcome outcome = Imported;
    // Open while the result lives, closed by Close: the call list, if it opened.
    std::unique_ptr<CallListSource> file;
    void Close()
    {
        if (file)
            file->Close();
    }

    QDate von, bis; // the period as far as the run took it
    bool periodTaken = false;
    std::optional<QByteArray> lastLine; // the call line read last, once one has been

    // The new rows, in file order, to go in at positions 1, 2, 3 ...
    std::vector<CallReadPart> parts;
    int rows = 0;
    std::vector<ListBatch *> Batches() const;

    // The totals over the new rows and then the earlier ones: the whole sum,
    // or, when totalsFail, where it stood at the call that fails it.
    qint16 sum = 0;
    bool totalsFail = false;

    // Refused: why, and at which line of the file (1-based) where it names one.
    GivenFault fault = GivenFault::NotWhole;
    qint64 line = 0;
};

// Runs the import of `source`; `earlier` is the period window's list as it
// stands (its rows are only read, and must not change meanwhile), or null.
ImportResult ImportCallList(const ImportSource &source, const ImportOptions &options, const ListView *earlier,
                            const ImportHooks &hooks = {});
