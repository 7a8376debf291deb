#include "import/pipeline.h"

#include "import/counted.h"
#include "vb/error.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <algorithm>
#include <new>
#include <optional>

namespace {

// Below this the list's own insertion takes no time worth the saving.
constexpr qint64 kAnnouncedRowsFrom = 50000;
constexpr qint64 kAnnouncedRowsUpTo = qint64(64) << 20;

// A file judged whole that the import would fail on.
struct Refusal
{
    GivenFault fault;
    qint64 line = 0;
};

// The fault of a file's calls that the reading or the totals would fail on.
Refusal callsFault(const CallListSource &file, qint64 from, const CallReadSetup &setup)
{
    const CallFailure f = LocateCallFailure(file, from, setup);
    const qint64 line = 3 + f.call;
    switch (f.kind) {
    case CallFailure::Line:     return {GivenFault::NoCallLine, line};
    case CallFailure::Duration: return {GivenFault::Duration, line};
    case CallFailure::SumAbove: return {GivenFault::SumAbove, line};
    case CallFailure::SumBelow: return {GivenFault::SumBelow, line};
    case CallFailure::None:     break;
    }
    return {GivenFault::NotWhole};
}

// The minutes of the rows already in the list, in runs of about equal size.
// A second import of a million rows ahead of a first would otherwise spend a
// tenth of its time here: runs are added up on this thread while the helpers
// read the new calls (the rows do not change meanwhile), and those left
// afterwards on several threads. Each run counts the rows it was given, so the
// totals follow the runs as they were walked.
class EarlierRows
{
public:
    explicit EarlierRows(const ListView *list)
        : m_list(list)
        , m_count(list ? list->Count() : 0)
    {
        if (m_count > 0)
            m_runs.resize(size_t(std::min(m_count, CallReadThreads(qint64(m_count) * 100))));
    }

    // One more run, walked on this thread; false once every run is walked.
    bool WalkNext()
    {
        if (m_walked == m_runs.size())
            return false;
        Run &run = m_runs[m_walked];
        m_list->ScanCells(bound(m_walked), bound(m_walked + 1) - 1, 5, IgnoredCallColour(), 1,
                          [&run](int, bool ignored, QByteArrayView duration) { run.Add(ignored, duration); });
        ++m_walked;
        return true;
    }

    // The runs not walked yet, each on a thread of its own.
    void WalkRest()
    {
        const size_t left = m_runs.size() - m_walked;
        if (left == 0)
            return;
        Run *runs = m_runs.data() + m_walked;
        m_list->ScanCells(bound(m_walked), m_count, 5, IgnoredCallColour(), int(left),
                          [runs](int part, bool ignored, QByteArrayView duration) {
                              runs[part].Add(ignored, duration);
                          });
        m_walked = m_runs.size();
    }

    // The runs added to the total in list order, the rows of a run that does
    // not fit one by one, to stop where the sum stops.
    void AddTo(MinuteTotal &total) const
    {
        int first = 1;
        for (const Run &run : m_runs) {
            if (!total.AddRun(run.minutes)) {
                for (int i = first; i < first + run.rows && !total.failed; ++i) {
                    if (IsCounted(*m_list, i))
                        total.AddCall(m_list->SubItemView(i, 5));
                }
            }
            if (total.failed)
                return;
            first += run.rows;
        }
    }

    // For a file judged whole: the run that a sum standing at `from` would
    // fail in, told as the period's fault; nothing when every run fits.
    std::optional<GivenFault> FaultFrom(qint64 from) const
    {
        for (const Run &run : m_runs) {
            if (!run.minutes.FitsFrom(from))
                return from + run.minutes.high > 32767 ? GivenFault::PeriodSumAbove : GivenFault::PeriodSumBelow;
            from += run.minutes.sum;
        }
        return std::nullopt;
    }

private:
    struct alignas(64) Run
    {
        CallMinutesRun minutes;
        int rows = 0;

        void Add(bool ignored, QByteArrayView duration)
        {
            ++rows;
            if (!ignored)
                minutes.Add(duration);
        }
    };

    // The first row of run p, as the rows are cut into equal runs.
    int bound(size_t p) const { return 1 + int(qint64(m_count) * qint64(p) / qint64(m_runs.size())); }

    const ListView *m_list;
    int m_count;
    std::vector<Run> m_runs;
    size_t m_walked = 0;
};

// The hook's work waited for however the reading ends: what it touches must
// not change under the earlier rows' walk, nor outlive the import.
struct ReadingAwaited
{
    const ImportHooks &hooks;
    bool done = false;

    void wait()
    {
        if (!done) {
            done = true;
            if (hooks.awaitReading)
                hooks.awaitReading();
        }
    }
    ~ReadingAwaited()
    {
        try {
            wait();
        } catch (...) { // the import fails already
        }
    }
};

// The lines of a call list are of one length: about as many rows as the file
// has lines of the first one's, when so many that announcing them pays.
int announcedRows(const CallListSource &file, qint64 firstCallAt, qint64 afterFirstCall)
{
    const qint64 lineBytes = std::max<qint64>(1, afterFirstCall - firstCallAt);
    const qint64 expected = 1 + (file.Size() - afterFirstCall) / lineBytes;
    if (expected < kAnnouncedRowsFrom)
        return 0;
    return int(std::min<qint64>(expected, kAnnouncedRowsUpTo));
}

} // namespace

std::vector<ListBatch *> ImportResult::Batches() const
{
    std::vector<ListBatch *> batches;
    batches.reserve(parts.size());
    for (const CallReadPart &part : parts)
        batches.push_back(part.batch.get());
    return batches;
}

ImportResult ImportCallList(const ImportSource &source, const ImportOptions &options, const ListView *earlierList,
                            const ImportHooks &hooks)
{
    ImportResult r;
    r.von = options.von;
    r.bis = options.bis;
    r.file = std::make_unique<CallListSource>();
    CallListSource &file = *r.file;
    const auto refuseIfWhole = [&options](GivenFault fault, qint64 line = 0) {
        if (options.judgeWhole)
            throw Refusal{fault, line};
    };

    if (options.progress)
        file.SetProgress(&options.progress->done, &options.progress->cancelled);

    try {
        try {
            if (source.data)
                file.OpenBuffer(*source.data);
            else
                file.Open(source.path);
        } catch (const VbError &) {
            refuseIfWhole(GivenFault::Unreadable);
            throw;
        }
        if (options.progress)
            options.progress->total = file.Size();

        // The header, then the first call line on its own: it gives the
        // automatic period, which every call is then judged against.
        CallLineCursor head(file, 0, 4096);
        QByteArrayView line;
        const auto nextLine = [&] {
            if (!head.Next(line)) {
                refuseIfWhole(GivenFault::EndsBeforeCalls);
                throw VbError("input past end of file");
            }
        };
        for (int header = 0; header < 3; ++header)
            nextLine();
        const qint64 firstCallAt = head.Offset();
        nextLine();
        r.lastLine = line.toByteArray();
        const qint64 from = head.Offset();

        EarlierRows earlier(earlierList);
        CallRead read;
        CallReadSetup setup;
        if (!r.lastLine->isEmpty()) {
            const QByteArray &first = *r.lastLine;
            if (options.automaticPeriod) {
                try {
                    r.von = TextToDate(CallFieldBytes(first, CallField::Date));
                } catch (const VbError &) {
                    refuseIfWhole(GivenFault::NoCallLine, 4);
                    throw;
                }
                r.bis = AddMonths(r.von, 1);
                r.bis = AddDays(r.bis, -1);
                r.periodTaken = true;
            }
            // The options, read once here: nothing changes them while the file
            // is read, and the threads that judge the calls touch no window.
            setup.rules = options.rules ? options.rules() : IgnoreOptions();
            setup.rules.von = r.von;
            setup.rules.bis = r.bis;
            // One current year for the whole file, asked of the clock once.
            setup.rules.currentYear = CurrentYear();
            setup.judgement = MakeRowJudgement(setup.rules);
            setup.rules.prefixes = &setup.judgement->prefixes;
            setup.grey = IgnoredCallColour();
            setup.firstLine = first;
            setup.hasFirstLine = true;
            ImportReading reading;
            reading.keys = std::max<qint64>(0, file.Size() - from) + 1;
            setup.firstKey = hooks.reserveKeys ? hooks.reserveKeys(reading.keys) : 1;
            reading.periodTaken = r.periodTaken;
            reading.von = r.von;
            reading.bis = r.bis;
            {
                // The hook's work goes on while the threads are made ready.
                reading.announcedRows = announcedRows(file, firstCallAt, from);
                ReadingAwaited awaited{hooks};
                if (hooks.onReading)
                    hooks.onReading(reading);
                CallReading calls(file, from, setup);
                // This thread waits for it before it reads too: the windows'
                // thread and the helpers then have the cores to themselves.
                awaited.wait();
                while (calls.HelpersHaveWorkLeft() && earlier.WalkNext()) {
                }
                read = calls.Finish();
            }
            r.lastLine = read.lastLine;
            if (read.failed) {
                if (options.judgeWhole)
                    throw callsFault(file, from, setup);
                throw VbError("a call line could not be read");
            }
            if (read.outOfMemory)
                throw std::bad_alloc();
        }
        earlier.WalkRest();

        // Every row that is not grey counts, the new ones first, then those of
        // earlier imports, in list order.
        MinuteTotal total;
        bool newRowsFit = true;
        for (const CallReadPart &part : read.parts)
            newRowsFit = newRowsFit && total.AddRun(part.minutes);
        if (options.judgeWhole) {
            // Judged whole before the window takes it: the totals fail exactly
            // when a run of rows, new ones first, does not fit where the sum stands.
            if (!newRowsFit)
                throw callsFault(file, from, setup);
            if (const std::optional<GivenFault> fault = earlier.FaultFrom(total.sum))
                throw Refusal{*fault};
        }
        if (newRowsFit) {
            earlier.AddTo(total);
        } else {
            // The new rows fail: the sum stands where a sum in file order stops.
            const CallFailure f = LocateCallFailure(file, from, setup);
            if (f.kind != CallFailure::None && f.kind != CallFailure::Line)
                total.sum = f.sum;
            total.failed = true;
        }
        r.sum = total.sum;
        r.totalsFail = total.failed;
        r.rows = read.rows;
        r.parts = std::move(read.parts);
    } catch (const Refusal &refusal) {
        r.outcome = ImportResult::Refused;
        r.fault = refusal.fault;
        r.line = refusal.line;
    } catch (const VbError &) {
        r.outcome = ImportResult::Failed;
    } catch (const std::bad_alloc &) {
        r.outcome = ImportResult::OutOfMemory;
    } catch (const ReadCancelled &) {
        r.outcome = ImportResult::Cancelled;
    }
    // A reading thread stopped by the cancelling tells it as a failure of its part.
    if (options.progress && options.progress->cancelled) {
        r.outcome = ImportResult::Cancelled;
        r.parts.clear();
        r.rows = 0;
    }
    return r;
}
