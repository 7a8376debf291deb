#include "import/callread.h"

#include "vb/error.h"
#include "vb/text.h"
#include "vb/threadfan.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

std::atomic<int> g_forcedThreads{0};

// How much of the file each thread reads at least, so that starting a thread
// stays small against its reading.
constexpr qint64 kBytesPerThread = qint64(2) << 20;
// A thread looks this often whether a part before its own has ended the calls.
constexpr int kStopCheck = 4096;
// The parts of the file for each reading thread.
constexpr int kPartsPerThread = 4;

// The first part known to end the calls (empty line, failure, end of the file):
// the parts after it need not go on.
struct Progress
{
    std::atomic<int> firstEnd;

    void ended(int part)
    {
        int seen = firstEnd.load();
        while (part < seen && !firstEnd.compare_exchange_weak(seen, part)) {
        }
    }
};

// A part's batch with room for its cells, which are never longer than their
// lines, and for its rows, about one for every 114 bytes of a call list (more
// rows take more room as they come). The room is taken from the system at once
// and written only as the rows come.
std::unique_ptr<ListBatch> newBatch(const CallReadSetup &setup, qint64 bytes)
{
    auto batch = std::make_unique<ListBatch>();
    batch->SetRowContext(setup.judgement);
    batch->ReserveCells(qsizetype(bytes) + 256);
    batch->ReserveRows(int(std::min<qint64>(bytes / 100 + 16, 1 << 24)));
    return batch;
}

// One part's lines in file order, until its region, the calls or the file end,
// or a line fails.
void readPart(const CallListSource &file, const CallReadSetup &setup, qint64 firstKey, int index,
              CallReadPart &part, Progress &progress)
{
    const QColor grey = setup.grey;
    const IgnoreOptions &rules = setup.rules;
    // What the loop changes stays here until the part ends: the parts lie side
    // by side, and a thread writing its own part at every line would take the
    // memory of its neighbours' parts away from their cores each time.
    const qint64 end = part.end;
    CallMinutesRun minutes;
    bool anyLine = false;
    CallReadPart::End how = CallReadPart::RegionEnd;
    // Whatever takes memory is inside the handler below: on a thread of its
    // own, a failure that left the part would end the program.
    std::unique_ptr<ListBatch> batch = std::move(part.batch);
    std::unique_ptr<CallLineCursor> cursor;
    qint64 key = firstKey;
    QByteArrayView line;
    try {
        if (!batch)
            batch = newBatch(setup, part.end - part.begin);
        cursor = std::make_unique<CallLineCursor>(file, part.begin);
        if (!part.startsLine && !cursor->SkipToLineStart()) {
            how = CallReadPart::FileEnd;
        } else {
            for (int n = 1;; ++n) {
                if (cursor->Offset() >= end && !(n == 1 && setup.hasFirstLine && index == 0))
                    break;
                if (n % kStopCheck == 0 && progress.firstEnd.load(std::memory_order_relaxed) < index) {
                    how = CallReadPart::Abandoned;
                    break;
                }
                QByteArrayView readable;
                if (n == 1 && setup.hasFirstLine && index == 0) {
                    line = setup.firstLine; // read already: the row is that line
                    readable = line;
                } else if (cursor->Next(line)) {
                    readable = cursor->LastAndAfter();
                } else {
                    how = CallReadPart::FileEnd;
                    break;
                }
                anyLine = true;
                if (line.isEmpty()) {
                    how = CallReadPart::EmptyLine;
                    break;
                }
                const CallLine call = CutCallLine(line);
                const QByteArrayView cells[7] = {call.Entry, call.Phone,    call.Date, call.Time,
                                                 call.Units, call.Duration, call.Cost};
                // Ignorieren on the fields cut already; the row goes in grey, with
                // the rules that matched, or counts.
                const quint8 matched = IgnoreCallFieldRules(call.Phone, call.Units, call.Date, rules);
                batch->AddRowCopy(key++, cells, matched, matched ? &grey : nullptr, readable);
                // The totals' minutes of the row, added up here already; a
                // duration that fails is left for the totals to fail on.
                if (!matched)
                    minutes.Add(call.Duration);
            }
        }
    } catch (const std::bad_alloc &) {
        how = CallReadPart::OutOfMemory;
    } catch (...) { // any other failure of a line is the file's
        how = CallReadPart::Failed;
    }
    if (how == CallReadPart::EmptyLine) {
        part.lastLine.clear();
    } else if (anyLine) {
        try {
            part.lastLine = line.data() == setup.firstLine.constData() ? setup.firstLine : cursor->Last().toByteArray();
        } catch (...) {
            how = CallReadPart::OutOfMemory; // a copy of a line is all it takes
        }
    }
    part.how = how;
    part.anyLine = anyLine;
    part.minutes = minutes;
    if (how != CallReadPart::RegionEnd)
        progress.ended(index);
    part.rows = batch ? batch->Count() : 0;
    part.batch = std::move(batch);
}

} // namespace

int CallReadThreads(qint64 bytes)
{
    const int forced = g_forcedThreads.load();
    if (forced > 0)
        return forced;
    // One thread for every share of kBytesPerThread, at most one for each core:
    // a file of less than two shares is read on this thread alone, and a
    // machine of two cores reads on two.
    const qint64 byShare = std::max<qint64>(1, bytes / kBytesPerThread);
    return int(std::min<qint64>(byShare, std::max(1, QThread::idealThreadCount())));
}

void SetCallReadThreadsForTesting(int threads)
{
    g_forcedThreads = std::max(0, threads);
}

struct CallReading::State
{
    const CallListSource &file;
    const CallReadSetup &setup;
    qint64 from = 0;
    int partCount = 0;
    std::vector<CallReadPart> parts;
    Progress progress;
    std::atomic<int> nextPart{0};
    bool finished = false;
    // Last, so that its threads end before anything they read goes.
    std::unique_ptr<ThreadFan> helpers;

    State(const CallListSource &f, const CallReadSetup &s) : file(f), setup(s) {}

    // Parts in turn until none is left. Each part's keys start at its offset in
    // the calls, one further for the first line read already: a run of its own
    // that no other part's rows reach, since a part has fewer lines than bytes.
    void run()
    {
        for (int i = nextPart++; i < partCount; i = nextPart++) {
            CallReadPart &p = parts[size_t(i)];
            if (progress.firstEnd.load() < i) {
                p.how = CallReadPart::Abandoned; // after the end of the calls
                continue;
            }
            readPart(file, setup, setup.firstKey + (p.begin - from) + (i > 0 ? 1 : 0), i, p, progress);
        }
    }

    void join()
    {
        if (helpers)
            helpers->Join();
    }
};

CallReading::CallReading(const CallListSource &file, qint64 from, const CallReadSetup &setup)
    : d(std::make_unique<State>(file, setup))
{
    const qint64 bytes = std::max<qint64>(0, file.Size() - from);
    const int threads = int(std::min<qint64>(CallReadThreads(bytes), std::max<qint64>(1, bytes)));
    // Several parts for each thread, taken in turn as a thread becomes free: a
    // core slowed by other work reads fewer of them, and the last part ends soon
    // after the others.
    d->from = from;
    d->partCount = threads == 1 ? 1 : int(std::min<qint64>(qint64(threads) * kPartsPerThread, bytes));
    d->parts.resize(static_cast<size_t>(d->partCount));
    for (int i = 0; i < d->partCount; ++i) {
        CallReadPart &p = d->parts[size_t(i)];
        p.begin = from + bytes * i / d->partCount;
        p.end = i + 1 == d->partCount ? file.Size() : from + bytes * (i + 1) / d->partCount;
        p.startsLine = i == 0;
        // Made here, before any thread reads: a thread that asks the system for
        // memory while others read holds up their first writes to their pages.
        if (threads > 1)
            p.batch = newBatch(setup, p.end - p.begin);
    }
    d->progress.firstEnd = d->partCount;
    // Threads of this reading alone, gone when it ends: threads kept waiting
    // would make every later release of memory in the process (closing the
    // window, the end of the program) reach every core they ran on. A thread
    // the system refuses leaves its parts to the others; this thread joins in
    // at Finish.
    // Started together: none begins reading before the last has started.
    State *state = d.get();
    d->helpers = std::make_unique<ThreadFan>(threads, [state] { state->run(); }, true);
}

CallReading::~CallReading()
{
    if (!d->finished) {
        d->progress.ended(-1); // every part still to come is passed over
        d->nextPart = d->partCount;
        d->join();
    }
}

bool CallReading::HelpersHaveWorkLeft() const
{
    return d->helpers && d->helpers->HelperCount() > 0 && d->nextPart.load(std::memory_order_relaxed) < d->partCount;
}

CallRead CallReading::Finish()
{
    d->run();
    d->join();
    d->finished = true;
    std::vector<CallReadPart> &parts = d->parts;

    // In file order: the calls end at the first part that ends them; the first
    // failing line before that end is the first of the file.
    CallRead result;
    for (CallReadPart &p : parts) {
        if (p.anyLine) {
            result.anyLine = true;
            result.lastLine = p.lastLine;
        }
        if (p.how == CallReadPart::Failed || p.how == CallReadPart::OutOfMemory) {
            result.failed = p.how == CallReadPart::Failed;
            result.outOfMemory = p.how == CallReadPart::OutOfMemory;
            result.parts.clear();
            result.rows = 0;
            break;
        }
        result.rows += p.rows;
        const CallReadPart::End how = p.how;
        result.parts.push_back(std::move(p));
        if (how != CallReadPart::RegionEnd)
            break;
    }
    return result;
}

CallFailure LocateCallFailure(const CallListSource &file, qint64 from, const CallReadSetup &setup)
{
    CallFailure minutesFailure;
    qint16 sum = 0;
    CallLineCursor cursor(file, from);
    QByteArrayView line;
    for (qint64 n = 1;; ++n) {
        if (n == 1 && setup.hasFirstLine)
            line = setup.firstLine;
        else if (!cursor.Next(line))
            break;
        if (line.isEmpty())
            break;
        const CallLine call = CutCallLine(line);
        quint8 matched;
        try {
            matched = IgnoreCallFieldRules(call.Phone, call.Units, call.Date, setup.rules);
        } catch (const VbError &) {
            return {CallFailure::Line, n};
        }
        if (matched || minutesFailure.kind != CallFailure::None)
            continue;
        qint16 m;
        try {
            m = CallMinutes(call.Duration);
        } catch (const VbError &) {
            minutesFailure = {CallFailure::Duration, n, sum};
            continue;
        }
        const int next = int(sum) + int(m);
        if (next > 32767 || next < -32768)
            minutesFailure = {next > 32767 ? CallFailure::SumAbove : CallFailure::SumBelow, n, sum};
        else
            sum = AddInt16(sum, m);
    }
    return minutesFailure;
}

CallRead ReadCalls(const CallListSource &file, qint64 from, const CallReadSetup &setup)
{
    return CallReading(file, from, setup).Finish();
}
