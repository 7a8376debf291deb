// Work shared among threads: every part once, a refused thread's share done by
// the threads that run (the caller among them), and a failure on any thread
// rethrown on the caller once every thread has ended.

#include "qftest.h"

#include "vb/error.h"
#include "vb/threadfan.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

class tst_threadfan : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void everyPartOnce_data();
    void everyPartOnce();
    void firstFailingPartRethrownAfterAll_data();
    void firstFailingPartRethrownAfterAll();
    void helperFailureRethrownAtJoin();
    void startedTogetherAllWork();
};

// The limit is shared by the whole program, so it goes back to -1 after each row.
void tst_threadfan::cleanup()
{
    ThreadFan::SetHelperLimitForTesting(-1);
}

// 3 limits by 3 thread counts by 4 part counts give 36 rows. With 8 threads and a limit of 1, most
// of the helpers asked for are refused.
void tst_threadfan::everyPartOnce_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("helperLimit"); // -1 as the system gives them
    for (int limit : {-1, 0, 1}) {
        for (int threads : {1, 2, 8}) {
            for (int parts : {0, 1, 5, 200})
                QTest::addRow("%d threads, %d parts, limit %d", threads, parts, limit) << threads << parts << limit;
        }
    }
}

void tst_threadfan::everyPartOnce()
{
    QFETCH(int, threads);
    QFETCH(int, parts);
    QFETCH(int, helperLimit);
    ThreadFan::SetHelperLimitForTesting(helperLimit);
    // One counter per part, starting at 0. They are atomic because parts run at the same time on
    // several threads.
    std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
    std::atomic<int> elsewhere{0};
    const std::thread::id caller = std::this_thread::get_id();
    RunOnThreads(threads, parts, [&](int part) {
        ++runs[size_t(part)];
        if (std::this_thread::get_id() != caller)
            ++elsewhere;
    });
    int wrong = 0;
    // A part left out (0) and a part run twice (2) are equally wrong.
    for (const std::atomic<int> &n : runs)
        wrong += n.load() != 1 ? 1 : 0;
    QCOMPARE(wrong, 0);
    // No helper may start: every part is the caller's.
    if (helperLimit == 0 || threads == 1)
        QCOMPARE(elsewhere.load(), 0);
}

void tst_threadfan::firstFailingPartRethrownAfterAll_data()
{
    QTest::addColumn<int>("helperLimit");
    QTest::addRow("as the system gives") << -1;
    QTest::addRow("every helper refused") << 0;
}

void tst_threadfan::firstFailingPartRethrownAfterAll()
{
    QFETCH(int, helperLimit);
    ThreadFan::SetHelperLimitForTesting(helperLimit);
    const int parts = 64;
    std::atomic<int> ended{0};
    // Stays -1 if nothing is thrown.
    int endedWhenThrown = -1;
    QString what;
    try {
        RunOnThreads(4, parts, [&](int part) {
            // The destructor also runs when the part throws, so the failing parts count as ended
            // too.
            struct End
            {
                std::atomic<int> &n;
                ~End() { ++n; }
            } end{ended};
            // Part 40 may well fail before part 9 in time. The failure with the lowest part number
            // has to win, and the two types and texts tell which one came through.
            if (part == 40)
                throw std::runtime_error("forty");
            if (part == 9)
                throw VbError("nine");
        });
    } catch (const VbError &e) {
        endedWhenThrown = ended.load();
        what = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        endedWhenThrown = ended.load();
        what = QString::fromUtf8(e.what());
    }
    QCOMPARE(what, QStringLiteral("nine"));
    // All 64 parts have run by then: a failure neither cancels the rest nor reaches the caller
    // early.
    QCOMPARE(endedWhenThrown, parts);
}

void tst_threadfan::helperFailureRethrownAtJoin()
{
    std::atomic<int> calls{0};
    ThreadFan fan(3, [&] {
        ++calls;
        throw VbError("helper");
    });
    const int helpers = fan.HelperCount();
    // The 3 threads include the caller, so at most two are helpers.
    QVERIFY(helpers <= 2);
    if (helpers == 0)
        QSKIP("the system started no helper");
    QVERIFY_THROWS_EXCEPTION(VbError, fan.Join());
    // The caller doesn't run the work here, so there is one call per helper. The count is final
    // only after Join.
    QCOMPARE(calls.load(), helpers);
}

void tst_threadfan::startedTogetherAllWork()
{
    for (int limit : {-1, 1, 0}) {
        ThreadFan::SetHelperLimitForTesting(limit);
        const int parts = 100;
        // Declared before the fan, because its threads use them by reference until Join.
        std::atomic<int> next{0}, done{0};
        const auto work = [&] {
            // Each thread draws the next number until 100 is reached, so no part is done twice and
            // any single thread could finish them all.
            for (int i = next++; i < parts; i = next++)
                ++done;
        };
        ThreadFan fan(4, work, true);
        if (limit >= 0)
            QCOMPARE(fan.HelperCount(), limit);
        work(); // the caller's share, and what refused helpers leave
        fan.Join();
        QCOMPARE(done.load(), parts);
    }
}

QF_TEST_MAIN(tst_threadfan)
#include "tst_threadfan.moc"
