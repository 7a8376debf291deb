// A call list read slowly: one read is held until the test lets it go. The
// reading happens off the windows' thread, which meanwhile paints the main
// window and the period window and passes no input on; the progress window
// shows its caption, bar and "Abbrechen". Abbrechen leaves everything as the
// run found it; letting the read go gives the result of a read never held.

#include "qftest.h"
#include "support/calllines.h"
#include "support/gate.h"
#include "support/importsession.h"
#include "support/person.h"

#include "app/frmMain.h"
#include "import/callread.h"
#include "import/callsource.h"
#include "period/frmDaten.h"
#include "settings/frmOptions.h"
#include "vb/backgroundwork.h"
#include "vb/checkbox.h"
#include "vb/listview.h"
#include "vb/progressbar.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

using QfTest::kHeader;

// The calls of January: `calls` lines, every tenth free of units, every hundredth of a minute.
QByteArray january(int calls)
{
    QByteArray out = kHeader;
    // The reserve only spares reallocations while the rows are appended; a row longer than 114
    // bytes would still be stored whole.
    out.reserve(calls * 114 + 300);
    // Rows 10, 20, 30 carry "0" units, and rows 1, 101, 201 pass true to WholeMinutes, so the two
    // special cases never fall on one row. With 3000 calls that makes 300 and 30 rows.
    for (int i = 1; i <= calls; ++i)
        out += QfTest::CallRow(i, "03023125117", "15.01.04", i % 10 ? "1" : "0", QfTest::WholeMinutes(i % 100 == 1));
    return out;
}

// Counts the paints and the input that reach a window and its controls.
class Watch : public QObject
{
public:
    int paints = 0, input = 0;
    // Only the children that exist at this moment are watched, so call it once the window is
    // built. Watching the same widget again does not count its events twice.
    void watch(QWidget *w)
    {
        w->installEventFilter(this);
        for (QWidget *child : w->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    // Counts and passes everything on: returning true would swallow the paints the test waits for.
    // A key or click that a child ignores travels on to its parent and is counted there again, so
    // the input count is good for "unchanged", not for a number of keystrokes.
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Paint: ++paints; break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Shortcut: ++input; break;
        default: break;
        }
        return false;
    }
};

// Everything an import may change, as a person and the program see it.
struct State
{
    bool open = false;
    QDate von, bis;
    QByteArray zeile;
    qint16 sum = 0, flOpen = 0;
    QString title, minZeit, maxZeit, summe, remaining;
    bool minutesBar = false, daysBar = false;
    int rows = 0, viewRows = 0;
    QList<QByteArray> first, last;
    QList<QString> keys;

    // Without an open period the list and label fields keep their defaults, so two states with no
    // period compare equal there.
    static State of(frmMain &main)
    {
        State s;
        s.open = main.DatenExists();
        s.von = main.Von;
        s.bis = main.Bis;
        s.zeile = main.Zeile;
        s.sum = main.ZeitSumme;
        s.flOpen = main.flOpen;
        if (s.open) {
            frmDaten *d = main.Daten();
            s.title = d->windowTitle();
            s.minZeit = d->lblMinZeit->text();
            s.maxZeit = d->lblMaxZeit->text();
            s.summe = d->lblSumme->text();
            s.remaining = d->lblRemaining->text();
            // isVisibleTo asks whether the bar would show if its window did. That keeps the answer
            // comparable between a main window that was shown and one that never was.
            s.minutesBar = d->barMinuten->isVisibleTo(d);
            s.daysBar = d->barZeitraum->isVisibleTo(d);
            ListView *l = d->lvwGespr;
            s.rows = l->Count();
            s.viewRows = l->model()->rowCount();
            // Rows count from 1, columns from 0. An empty list has no row 1 to ask for, hence the
            // test on rows.
            for (int j = 0; j <= 6 && s.rows > 0; ++j) {
                s.first << l->SubItemBytes(1, j);
                s.last << l->SubItemBytes(s.rows, j);
            }
            // Samples the keys instead of fetching them all: 3000 rows give a step of 60 and the
            // 50 rows 1, 61, up to 2941. Below 50 rows the division gives 0, and the max keeps the
            // loop moving, one row at a time.
            for (int i = 1; i <= s.rows; i += std::max(1, s.rows / 50))
                s.keys << l->Key(i);
        }
        return s;
    }
};

// The keys are left to the caller. A failing QCOMPARE returns from this function only; the caller
// goes on, with the test already marked as failed.
void compareStates(const State &a, const State &b)
{
    QCOMPARE(a.open, b.open);
    QCOMPARE(a.von, b.von);
    QCOMPARE(a.bis, b.bis);
    QCOMPARE(a.zeile, b.zeile);
    QCOMPARE(a.sum, b.sum);
    QCOMPARE(a.flOpen, b.flOpen);
    QCOMPARE(a.title, b.title);
    QCOMPARE(a.minZeit, b.minZeit);
    QCOMPARE(a.maxZeit, b.maxZeit);
    QCOMPARE(a.summe, b.summe);
    QCOMPARE(a.remaining, b.remaining);
    QCOMPARE(a.minutesBar, b.minutesBar);
    QCOMPARE(a.daysBar, b.daysBar);
    QCOMPARE(a.rows, b.rows);
    QCOMPARE(a.viewRows, b.viewRows);
    QCOMPARE(a.first, b.first);
    QCOMPARE(a.last, b.last);
}

// Holds read number `at` (counting every read of the run) on its thread until
// the windows' thread, in `whileHeld`, lets it go. A read on the windows'
// thread is only noted: holding it there would hold the windows.
struct Hold
{
    // Counts from 1; with 0 no read is ever held.
    int at = 0;
    // Atomic because the reads may come from several threads at once.
    std::atomic<int> reads{0};
    std::atomic<bool> onWindowsThread{false};
    std::atomic<bool> held{false};
    QfTest::Gate gate;
    std::function<void()> whileHeld;

    void read()
    {
        // The number is taken in the same step as the increment, so two threads can't both get
        // `at` and whileHeld is posted at most once. Reads on the windows' thread use up a number
        // too.
        const int n = ++reads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            onWindowsThread = true;
            return;
        }
        if (n != at)
            return;
        held = true;
        // Queued to the application object, so whileHeld runs on the windows' thread, and only if
        // that thread keeps handling events during the read. This thread then blocks until the
        // gate is released.
        QMetaObject::invokeMethod(QCoreApplication::instance(), whileHeld, Qt::QueuedConnection);
        gate.wait();
    }
};

enum Setup { NoPeriodQuick, OpenPeriodImport, OpenPeriodQuick, GivenNoPeriod, GivenOpenPeriod };

} // namespace

class tst_slowread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void heldRead_data();
    void heldRead();
    void fastReadShowsNoWindow();

private:
    void run(frmMain &main, int setup, const QString &path);
    void prepare(frmMain &main, int setup);

    std::unique_ptr<QfTest::ImportSession> session;
};

void tst_slowread::init()
{
    session = std::make_unique<QfTest::ImportSession>();
}

// Runs after a failed check as well. The hooks and the responder refer to locals of the test
// function, so they must not outlive it, and the next row must start with the defaults.
void tst_slowread::cleanup()
{
    CallListSource::SetReadHookForTesting({});
    SetBackgroundDelayForTesting(-1);
    SetBackgroundWindowResponder({});
    SetCallReadThreadsForTesting(0);
    session.reset();
}

// Both main windows of heldRead go through here, so they start from the same options and, where
// the setup asks for it, the same open period; otherwise their states could not be compared.
void tst_slowread::prepare(frmMain &main, int setup)
{
    frmOptions *o = main.Options();
    o->chkShorter->SetValue(0);
    o->chkBegin->SetValue(0);
    o->chkNoEinh->SetValue(1);
    o->chkOutside->SetValue(0);
    if (setup == OpenPeriodImport || setup == OpenPeriodQuick || setup == GivenOpenPeriod) {
        session->person.files.push_back(QfTest::ExampleFile());
        main.mnuQuick->trigger();
        QVERIFY(main.DatenExists());
    }
}

void tst_slowread::run(frmMain &main, int setup, const QString &path)
{
    switch (setup) {
    case NoPeriodQuick:
    case OpenPeriodQuick:
        // The file goes to the person before the action is triggered, since the import runs within
        // the trigger.
        session->person.files.push_back(path);
        main.mnuQuick->trigger();
        break;
    case OpenPeriodImport:
        session->person.files.push_back(path);
        main.mnuImportTxt->trigger();
        break;
    default:
        main.ImportFiles({path});
        break;
    }
}

void tst_slowread::heldRead_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("holdAt"); // 1 the file's opening, 2 the header, later ones the calls
    QTest::addColumn<bool>("cancel");
    const struct
    {
        const char *name;
        int setup;
    } setups[] = {{"no period, QuickImport", NoPeriodQuick},
                  {"open period, import", OpenPeriodImport},
                  {"open period, QuickImport", OpenPeriodQuick},
                  {"given file, no period", GivenNoPeriod},
                  {"given file, open period", GivenOpenPeriod}};
    for (const auto &s : setups) {
        // A given file is looked at once before the run: one read more.
        const bool given = s.setup == GivenNoPeriod || s.setup == GivenOpenPeriod;
        // Shifts the held read for given files: the opening is then read 2, the header read 3 and
        // the middle read 5, instead of 1, 2 and 4.
        const int reads = given ? 1 : 0;
        for (bool cancel : {true, false}) {
            const char *how = cancel ? "Abbrechen" : "let go";
            if (given)
                QTest::addRow("%s, looked at, %s", s.name, how) << s.setup << 3000 << 1 << 1 << cancel;
            QTest::addRow("%s, opening, %s", s.name, how) << s.setup << 3000 << 1 << 1 + reads << cancel;
            QTest::addRow("%s, header, %s", s.name, how) << s.setup << 3000 << 1 << 2 + reads << cancel;
            QTest::addRow("%s, middle, %s", s.name, how) << s.setup << 3000 << 1 << 4 + reads << cancel;
        }
    }
    // So many rows that the list makes ready for them while they are read.
    for (bool cancel : {true, false}) {
        const char *how = cancel ? "Abbrechen" : "let go";
        // The setup is cast because the column was declared as int and Qt Test wants exactly that
        // type, not the enum.
        QTest::addRow("open period, 60000 calls announced, %s", how) << int(OpenPeriodImport) << 60000 << 1 << 4 << cancel;
        QTest::addRow("open period, 60000 calls on 4 threads, %s", how) << int(OpenPeriodQuick) << 60000 << 4 << 6 << cancel;
        QTest::addRow("no period, 60000 calls, %s", how) << int(NoPeriodQuick) << 60000 << 1 << 4 << cancel;
    }
}

void tst_slowread::heldRead()
{
    QFETCH(int, setup);
    QFETCH(int, calls);
    QFETCH(int, threads);
    QFETCH(int, holdAt);
    QFETCH(bool, cancel);
    SetCallReadThreadsForTesting(threads);
    const QString path = QfTest::WriteTestFile(session->dir.filePath(QStringLiteral("Januar.TXT")), january(calls));

    // The result of a read that nothing holds.
    State expected;
    {
        frmMain plain;
        prepare(plain, setup);
        // A cancelled run has nothing to compare with here; its expected state is taken further
        // down, from the tested window itself before the import.
        if (!cancel) {
            run(plain, setup, path);
            expected = State::of(plain);
            // At least, not exactly: a period opened by prepare can hold rows of its own.
            QVERIFY(expected.rows >= calls);
        }
    }

    frmMain main;
    main.resize(800, 600);
    main.show();
    prepare(main, setup);
    if (cancel)
        expected = State::of(main);
    const int boxes = int(session->person.boxes.size());

    Watch mainWatch, datenWatch;
    mainWatch.watch(&main);
    QPointer<frmFortschritt> window;
    QString caption, button, barName, title;
    int windows = 0;
    // Set only after prepare, so that the windows counted belong to the tested run.
    SetBackgroundDelayForTesting(0);
    // The texts are copied now because the window no longer exists when they are checked. If
    // several windows come up, the last one's texts stay.
    SetBackgroundWindowResponder([&](frmFortschritt &w) {
        ++windows;
        window = &w;
        caption = w.lblText->text();
        button = w.cmdAbbrechen->text();
        barName = w.barFortschritt->accessibleName();
        title = w.windowTitle();
    });

    Hold hold;
    hold.at = holdAt;
    // Noted during the hold and checked after the run. A failing QVERIFY inside the callbacks
    // would return before the gate is released, and the read would wait on.
    bool windowShownWhileHeld = false, periodPainted = false, announcedWhileHeld = false, hadPeriod = false;
    int mainPaints = 0, inputBefore = 0;
    QPointer<frmDaten> daten;
    // On the windows' thread while the read is held: the windows are asked to
    // paint, and once they have, keys and clicks are sent that must not arrive.
    std::function<void(int)> painted = [&](int round) {
        // Each further round is queued behind the pending events, which gives the paints a chance
        // to arrive. After round 100 it goes on regardless, so a missing paint ends in a failed
        // check and not in a hang.
        const bool done = mainWatch.paints > 0 && (!daten || datenWatch.paints > 0);
        if (!done && round < 100) {
            QMetaObject::invokeMethod(this, [&, round] { painted(round + 1); }, Qt::QueuedConnection);
            return;
        }
        mainPaints = mainWatch.paints;
        periodPainted = daten && datenWatch.paints > 0;
        // Taken right before the keys and clicks, so any of them that arrives, even after the read
        // is let go, shows as a difference at the end.
        inputBefore = mainWatch.input + datenWatch.input;
        QTest::keyClick(&main, Qt::Key_I, Qt::AltModifier);
        QTest::mouseClick(main.menuBar(), Qt::LeftButton);
        if (daten) {
            QTest::keyClick(daten->lvwGespr, Qt::Key_Down);
            QTest::mouseClick(daten->lvwGespr->viewport(), Qt::LeftButton);
        }
        // Abbrechen has to come before the release; afterwards the reading could finish before the
        // click.
        if (cancel && window)
            window->cmdAbbrechen->click();
        hold.gate.release();
    };
    hold.whileHeld = [&] {
        windowShownWhileHeld = window && window->isVisible();
        if (main.DatenExists()) {
            hadPeriod = true;
            daten = main.Daten();
            datenWatch.watch(daten);
            // The model already shows more rows than the list counts as filled: these are the rows
            // made ready ahead of the calls.
            announcedWhileHeld = daten->lvwGespr->model()->rowCount() > daten->lvwGespr->Count();
            daten->update();
        }
        // Drops the paints from showing and preparing the window, so that only those made during
        // the hold count. datenWatch needs no reset, as it starts watching here.
        mainWatch.paints = 0;
        main.update();
        painted(0);
    };
    CallListSource::SetReadHookForTesting([&hold](qint64) { hold.read(); });

    run(main, setup, path);
    CallListSource::SetReadHookForTesting({});

    QVERIFY(!hold.onWindowsThread);
    // Fails if the run made fewer reads than holdAt; whileHeld then never ran and the values below
    // mean nothing.
    QVERIFY(hold.held);
    QVERIFY(windows >= 1); // a given file's look before the run has one too
    QVERIFY(windowShownWhileHeld);
    // The QPointer turns null when the window is deleted, so a merely hidden window would fail
    // here.
    QVERIFY(!window); // gone with the reading
    QCOMPARE(title, QStringLiteral("Importieren"));
    QCOMPARE(caption, QStringLiteral("Die Gespräche aus \u201EJanuar.TXT\u201C werden gelesen."));
    QCOMPARE(button, QStringLiteral("Abbrechen"));
    QCOMPARE(barName, QStringLiteral("Fortschritt"));
    QVERIFY(mainPaints > 0);
    if (setup == OpenPeriodImport || setup == OpenPeriodQuick || setup == GivenOpenPeriod)
        QVERIFY(hadPeriod);
    if (hadPeriod)
        QVERIFY(periodPainted);
    QCOMPARE(mainWatch.input + datenWatch.input, inputBefore);
    if (calls >= 60000 && setup == OpenPeriodImport && holdAt > 2)
        QVERIFY(announcedWhileHeld);
    QCOMPARE(int(session->person.boxes.size()), boxes); // no message either way
    compareStates(State::of(main), expected);
    if (!cancel && expected.open)
        QCOMPARE(State::of(main).keys, expected.keys);
}

void tst_slowread::fastReadShowsNoWindow()
{
    // A whole day in milliseconds, 86,400,000, which still fits an int: no read lasts long enough
    // for the window to appear.
    SetBackgroundDelayForTesting(24 * 3600 * 1000);
    int windows = 0;
    SetBackgroundWindowResponder([&windows](frmFortschritt &) { ++windows; });
    std::atomic<bool> onWindowsThread{false};
    CallListSource::SetReadHookForTesting([&onWindowsThread](qint64) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onWindowsThread = true;
    });
    frmMain main;
    session->person.files.push_back(QfTest::ExampleFile());
    main.mnuQuick->trigger();
    CallListSource::SetReadHookForTesting({});
    QCOMPARE(windows, 0);
    QVERIFY(!onWindowsThread);
    // The count shows that the file really was read, without which the checks above would pass for
    // nothing.
    QCOMPARE(main.Daten()->lvwGespr->Count(), 30);
}

QF_TEST_MAIN(tst_slowread)
#include "tst_slowread.moc"
