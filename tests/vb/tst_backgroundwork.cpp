// Work run off the windows' thread: the windows paint meanwhile and take no
// input, a window with a bar and "Abbrechen" shows once the work has taken
// longer than the delay (never for work that ends before it), and Abbrechen,
// Escape and the title bar's X all ask the work to stop.

#include "qftest.h"
#include "support/gate.h"

#include "vb/backgroundwork.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

using QfTest::Gate;

// A window that counts what reaches it, and tells the work when it has painted.
class Counting : public QWidget
{
public:
    int paints = 0, keys = 0, clicks = 0;
    std::mutex m;
    std::condition_variable painted;

protected:
    void paintEvent(QPaintEvent *) override
    {
        {
            const std::lock_guard lock(m);
            ++paints;
        }
        painted.notify_all();
    }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

} // namespace

class tst_backgroundwork : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void workEndedBeforeTheDelayShowsNoWindow();
    void windowsPaintButTakeNoInputMeanwhile();
    void heldPaintingWaitsForTheWindow_data();
    void heldPaintingWaitsForTheWindow();
    void stopping_data();
    void stopping();
    void failureRethrown_data();
    void failureRethrown();
    void windowsThreadCallsRunThere();
    void windowsThreadCallsBegunWithoutWaiting();
};

void tst_backgroundwork::cleanup()
{
    SetBackgroundDelayForTesting(-1);
    SetBackgroundWindowResponder({});
}

void tst_backgroundwork::workEndedBeforeTheDelayShowsNoWindow()
{
    SetBackgroundDelayForTesting(24 * 3600 * 1000);
    int windows = 0;
    SetBackgroundWindowResponder([&windows](frmFortschritt &) { ++windows; });
    QWidget owner;
    Qt::HANDLE workThread = nullptr;
    const BackgroundOutcome outcome = RunInBackground(&owner, QStringLiteral("T"), QStringLiteral("X"),
                                                      [&](BackgroundProgress &) { workThread = QThread::currentThreadId(); });
    QCOMPARE(outcome, BackgroundOutcome::Done);
    QCOMPARE(windows, 0);
    QVERIFY(workThread != nullptr);
    QVERIFY(workThread != QThread::currentThreadId());
    QVERIFY(owner.findChildren<frmFortschritt *>().isEmpty());
}

void tst_backgroundwork::windowsPaintButTakeNoInputMeanwhile()
{
    SetBackgroundDelayForTesting(24 * 3600 * 1000);
    Counting owner;
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const BackgroundOutcome outcome = RunInBackground(&owner, QStringLiteral("T"), QStringLiteral("X"), [&](BackgroundProgress &) {
        int before = 0;
        RunOnWindowsThread([&] {
            before = owner.paints;
            owner.update();
            QTest::keyClick(&owner, Qt::Key_A);
            QTest::mouseClick(&owner, Qt::LeftButton);
        });
        // Painted while the work still runs: the windows' thread is not held.
        std::unique_lock lock(owner.m);
        owner.painted.wait(lock, [&] { return owner.paints > before; });
    });
    QCOMPARE(outcome, BackgroundOutcome::Done);
    QVERIFY(owner.paints > 0);
    // Dropped, not kept for later.
    QCoreApplication::processEvents();
    QCOMPARE(owner.keys, 0);
    QCOMPARE(owner.clicks, 0);
    // Afterwards input reaches the window again.
    QTest::keyClick(&owner, Qt::Key_A);
    QCOMPARE(owner.keys, 1);
}

void tst_backgroundwork::heldPaintingWaitsForTheWindow_data()
{
    QTest::addColumn<bool>("window"); // the progress window shows meanwhile
    QTest::newRow("short work") << false;
    QTest::newRow("the window shows") << true;
}

// Held, a window asking to be painted is painted once the hold ends, or as
// soon as the progress window shows.
void tst_backgroundwork::heldPaintingWaitsForTheWindow()
{
    QFETCH(bool, window);
    SetBackgroundDelayForTesting(window ? 0 : 24 * 3600 * 1000);
    SetBackgroundWindowResponder({});
    Counting owner;
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QCoreApplication::processEvents();
    int before = 0, during = -1;
    {
        PaintingHold hold;
        RunInBackground(&owner, QStringLiteral("T"), QStringLiteral("X"), [&](BackgroundProgress &) {
            RunOnWindowsThread([&] {
                before = owner.paints;
                owner.update();
            });
            // The windows' thread serves its events a while.
            for (int i = 0; i < 20; ++i)
                RunOnWindowsThread([] { QCoreApplication::processEvents(); });
            if (window) {
                std::unique_lock lock(owner.m);
                owner.painted.wait(lock, [&] { return owner.paints > before; });
            }
            RunOnWindowsThread([&] { during = owner.paints; });
        }, &hold);
        QCOMPARE(during > before, window);
    }
    QTRY_VERIFY(owner.paints > before);
}

void tst_backgroundwork::stopping_data()
{
    QTest::addColumn<int>("how"); // 0 Abbrechen, 1 Escape, 2 the title bar's X
    QTest::newRow("Abbrechen") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title bar X") << 2;
}

void tst_backgroundwork::stopping()
{
    QFETCH(int, how);
    SetBackgroundDelayForTesting(0);
    Gate gate, figures;
    QString title, text, button, barName;
    int value = -1, maximum = -1;
    bool modal = false, stillShown = false;
    int windows = 0;
    SetBackgroundWindowResponder([&](frmFortschritt &w) {
        ++windows;
        figures.wait(); // the work has told how far it is
        title = w.windowTitle();
        text = w.lblText->text();
        button = w.cmdAbbrechen->text();
        barName = w.barFortschritt->accessibleName();
        w.Refresh();
        value = w.barFortschritt->value();
        maximum = w.barFortschritt->maximum();
        modal = w.isModal() && w.isVisible();
        if (how == 0)
            w.cmdAbbrechen->click();
        else if (how == 1)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        stillShown = w.isVisible(); // until the work has ended
        gate.release();
    });
    QWidget owner;
    bool sawCancel = false;
    const BackgroundOutcome outcome =
        RunInBackground(&owner, QStringLiteral("Importieren"), QStringLiteral("Die Datei wird gelesen."),
                        [&](BackgroundProgress &p) {
                            p.total = 200;
                            p.done = 50;
                            figures.release();
                            gate.wait();
                            sawCancel = p.cancelled;
                        });
    QCOMPARE(windows, 1);
    QCOMPARE(outcome, BackgroundOutcome::Cancelled);
    QVERIFY(sawCancel);
    QCOMPARE(title, QStringLiteral("Importieren"));
    QCOMPARE(text, QStringLiteral("Die Datei wird gelesen."));
    QCOMPARE(button, QStringLiteral("Abbrechen"));
    QCOMPARE(barName, QStringLiteral("Fortschritt"));
    QVERIFY(maximum > 0);
    QCOMPARE(value * 4, maximum);
    QVERIFY(modal);
    QVERIFY(stillShown);
    QVERIFY(owner.findChildren<frmFortschritt *>().isEmpty()); // gone with the work
}

void tst_backgroundwork::failureRethrown_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("before the window") << 24 * 3600 * 1000;
    QTest::newRow("with the window") << 0;
}

void tst_backgroundwork::failureRethrown()
{
    QFETCH(int, delay);
    SetBackgroundDelayForTesting(delay);
    SetBackgroundWindowResponder([](frmFortschritt &w) {
        // Busy while nothing is measured.
        QCOMPARE(w.barFortschritt->maximum(), 0);
    });
    bool thrown = false;
    try {
        RunInBackground(nullptr, QStringLiteral("T"), QStringLiteral("X"),
                        [](BackgroundProgress &) { throw std::runtime_error("read"); });
    } catch (const std::runtime_error &e) {
        thrown = QByteArray(e.what()) == "read";
    }
    QVERIFY(thrown);
}

void tst_backgroundwork::windowsThreadCallsRunThere()
{
    SetBackgroundDelayForTesting(24 * 3600 * 1000);
    Qt::HANDLE ranOn = nullptr;
    bool rethrown = false;
    RunInBackground(nullptr, QStringLiteral("T"), QStringLiteral("X"), [&](BackgroundProgress &) {
        RunOnWindowsThread([&] { ranOn = QThread::currentThreadId(); });
        try {
            RunOnWindowsThread([] { throw std::runtime_error("x"); });
        } catch (const std::runtime_error &) {
            rethrown = true;
        }
    });
    QCOMPARE(ranOn, QThread::currentThreadId());
    QVERIFY(rethrown);
}

// Begun without waiting: the work goes on while the call waits its turn on the
// windows' thread, Wait rethrows what it threw, and one gone unwaited has ended.
void tst_backgroundwork::windowsThreadCallsBegunWithoutWaiting()
{
    SetBackgroundDelayForTesting(24 * 3600 * 1000);
    Gate gate;
    Qt::HANDLE ranOn = nullptr;
    bool wentOnFirst = false, rethrown = false, endedWhenGone = false;
    RunInBackground(nullptr, QStringLiteral("T"), QStringLiteral("X"), [&](BackgroundProgress &) {
        {
            WindowsThreadCall call([&] {
                gate.wait();
                ranOn = QThread::currentThreadId();
            });
            wentOnFirst = ranOn == nullptr; // the call holds at the gate until released here
            gate.release();
            call.Wait();
        }
        try {
            WindowsThreadCall failing([] { throw std::runtime_error("x"); });
            failing.Wait();
        } catch (const std::runtime_error &) {
            rethrown = true;
        }
        bool ended = false;
        {
            WindowsThreadCall unwaited([&] { ended = true; });
        }
        endedWhenGone = ended;
    });
    QCOMPARE(ranOn, QThread::currentThreadId());
    QVERIFY(wentOnFirst);
    QVERIFY(rethrown);
    QVERIFY(endedWhenGone);
    // On the windows' thread itself: called at once.
    bool now = false;
    WindowsThreadCall here([&] { now = true; });
    QVERIFY(now);
}

QF_TEST_MAIN(tst_backgroundwork)
#include "tst_backgroundwork.moc"
