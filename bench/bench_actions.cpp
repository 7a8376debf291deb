// The longest time the windows' thread stays away from its event loop during
// each user action, at the limits: a period window of 9,400,000 imported calls
// (a counted call list of just under 1 GiB, imported by QuickImport through the
// menu) and, for the options dialog, a settings store as full as it may be
// with an empty period window.
// Every action runs in a fresh process of its own (this program started again
// in a child mode): the state is built, the program left idle for a moment,
// then a timer of 5 ms runs beside the action and the largest gap between two
// of its ticks is the action's stall. Dialogs the action opens are answered
// once shown (the file dialog and message boxes through their test
// responders, the rest by their buttons); the gap covers opening and closing.
//
//   bench_actions [calls]                 (default 9400000)
//   bench_actions --child <action> <file> <calls> <report>
//
//   QF_BENCH_ACTIONS=a,b,...  only these actions (names as printed)
//
// One line per action: its longest stall, and the process's peak resident size;
// the last line `summary: worst_action=... worst_stall_s=...`.

#include "benchmemory.h"
#include "tests/support/person.h"

#include "app/application.h"
#include "app/frmMain.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "period/verlaufdata.h"
#include "settings/frmOptions.h"
#include "vb/listview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <time.h>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs the events for ms milliseconds.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the events until done() holds; false after timeoutMs.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        waitMs(5);
    }
    return true;
}

// The largest gap between two ticks of a 5 ms timer: how long the thread was
// away from its event loop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_last = nowNs();
        m_worst = 0;
        m_timer.start();
    }
    // Forgets what came before: the set-up of an action is not its stall.
    void reset()
    {
        m_last = nowNs();
        m_worst = 0;
    }
    qint64 worst()
    {
        tick();
        return m_worst;
    }

private:
    void tick()
    {
        const qint64 t = nowNs();
        m_worst = std::max(m_worst, t - m_last);
        m_last = t;
    }
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Acts on the first modal window that `match` accepts once it has been shown for
// a moment; polls while the action that opens it runs its own loop.
void whenModal(const std::function<bool(QWidget *)> &match, const std::function<void(QWidget *)> &act,
               int settleMs = 200)
{
    auto *timer = new QTimer;
    auto *seen = new qint64(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !match(w) || !w->isVisible())
            return;
        if (*seen == 0)
            *seen = nowNs();
        if (nowNs() - *seen < qint64(settleMs) * 1000000)
            return;
        timer->stop();
        timer->deleteLater();
        delete seen;
        act(w);
    });
    timer->start();
}

template<typename T>
bool is(QWidget *w)
{
    return qobject_cast<T *>(w) != nullptr;
}

void sendKey(QWidget *w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// A left click at pos of the list's viewport, with modifiers.
void sendClick(ListView *l, const QPoint &pos, Qt::KeyboardModifiers mods)
{
    QWidget *v = l->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pos, v->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(v, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, v->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(v, &release);
}

// The middle of the row's first cell in the list's viewport.
QPoint rowPoint(ListView *l, int row)
{
    return l->visualRect(l->model()->index(row, 0)).center();
}

void sendToolTip(QWidget *w, const QPoint &pos)
{
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
}

DatenExtras *extrasOf(frmDaten *daten)
{
    return daten->findChild<DatenExtras *>(QString(), Qt::FindDirectChildrenOnly);
}

struct Child
{
    frmMain &main;
    QfTest::Person &person;
    StallMeter &meter;
    QString folder; // for the files the actions write
    int calls = 0;
    qint64 exitStart = 0;

    frmDaten *daten() { return main.Daten(); }
    ListView *list() { return main.Daten()->lvwGespr; }

    // The options dialog from the menu, the meter reset once it shows, then `button`.
    void options(bool countOpening, const char *button)
    {
        whenModal(is<frmOptions>, [this, countOpening, button](QWidget *w) {
            auto *o = static_cast<frmOptions *>(w);
            if (!countOpening)
                meter.reset();
            (QByteArray(button) == "ok" ? o->cmdOK : o->cmdCancel)->click();
        });
        main.mnuSettings->trigger();
    }

    void neu(bool ok)
    {
        whenModal(is<frmNeu>, [this, ok](QWidget *w) {
            auto *n = static_cast<frmNeu *>(w);
            (ok ? n->cmdOK : n->cmdCancel)->click();
        });
        main.mnuNeu->trigger();
    }

    void rejectModal(const std::function<bool(QWidget *)> &match, int settleMs = 200)
    {
        whenModal(match, [](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }, settleMs);
    }

    bool run(const QByteArray &action)
    {
        ListView *l = list();
        DatenExtras *x = extrasOf(daten());
        QMdiSubWindow *sub = daten()->subWindow();
        if (action == "neu_cancel") {
            neu(false);
        } else if (action == "neu_ok") {
            neu(true);
            waitMs(300); // the new period's count goes on while idle
        } else if (action == "options_open") {
            options(true, "cancel");
        } else if (action == "options_ok") {
            options(false, "ok");
        } else if (action == "options_cancel") {
            options(false, "cancel");
        } else if (action == "about") {
            rejectModal([](QWidget *w) { return w->inherits("frmAbout"); });
            main.mnuAbout->trigger();
        } else if (action == "exit") {
            exitStart = nowNs();
            main.mnuExit->trigger();
        } else if (action == "copy_one") {
            l->selectRow(0);
            meter.reset();
            x->mnuKopieren->trigger();
        } else if (action == "copy_selected_all") {
            l->selectAll();
            waitMs(50);
            meter.reset();
            x->mnuKopieren->trigger();
        } else if (action == "copy_all_rows") {
            x->mnuAlleKopieren->trigger();
        } else if (action == "save_csv") {
            person.files = {folder + QStringLiteral("/rows.csv")};
            x->mnuSpeichern->trigger();
        } else if (action == "verlauf") {
            rejectModal([](QWidget *w) { return is<QDialog>(w); });
            x->mnuVerlauf->trigger();
        } else if (action == "print") {
            // A short report's preview is closed; a long one's print dialog prints to a file.
            const QString file = folder + QStringLiteral("/print.pdf");
            whenModal([](QWidget *w) { return w->inherits("QPrintPreviewDialog") || w->inherits("QPrintDialog"); },
                      [file](QWidget *w) {
                          if (auto *print = qobject_cast<QPrintDialog *>(w)) {
                              print->printer()->setOutputFileName(file);
                              print->done(QDialog::Accepted);
                          } else if (auto *d = qobject_cast<QDialog *>(w)) {
                              d->reject();
                          }
                      }, 500);
            x->mnuBerichtDrucken->trigger();
        } else if (action == "pdf") {
            person.files = {folder + QStringLiteral("/report.pdf")};
            x->mnuBerichtPdf->trigger();
        } else if (action == "select_all") {
            l->setFocus();
            sendKey(l, Qt::Key_A, Qt::ControlModifier);
        } else if (action == "select_all_twice") {
            l->setFocus();
            sendKey(l, Qt::Key_A, Qt::ControlModifier);
            waitMs(50);
            sendKey(l, Qt::Key_A, Qt::ControlModifier);
        } else if (action == "select_to_end") {
            // From the first row, Shift+Ctrl+End.
            l->setFocus();
            sendClick(l, rowPoint(l, 0), Qt::NoModifier);
            waitMs(100);
            meter.reset();
            sendKey(l, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (action == "shift_click_far") {
            // The first row clicked, the list scrolled to its end, the last row
            // Shift+clicked.
            l->setFocus();
            sendClick(l, rowPoint(l, 0), Qt::NoModifier);
            l->scrollToBottom();
            waitMs(100);
            meter.reset();
            sendClick(l, rowPoint(l, l->model()->rowCount() - 1), Qt::ShiftModifier);
        } else if (action == "click_after_select_all") {
            l->setFocus();
            sendKey(l, Qt::Key_A, Qt::ControlModifier);
            waitMs(100);
            meter.reset();
            sendClick(l, rowPoint(l, 1), Qt::NoModifier);
        } else if (action == "menu_after_select_all") {
            // The list's context menu opened on a row after Ctrl+A, then closed.
            l->setFocus();
            sendKey(l, Qt::Key_A, Qt::ControlModifier);
            waitMs(100);
            meter.reset();
            const QPoint p = rowPoint(l, 1);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, p, l->viewport()->mapToGlobal(p));
            QApplication::sendEvent(l->viewport(), &menu);
            waitMs(100);
            if (!x->mnuKopieren->isEnabled())
                return false;
            x->mnuListe->close();
        } else if (action == "ctrl_end") {
            l->setFocus();
            sendKey(l, Qt::Key_End, Qt::ControlModifier);
        } else if (action == "drag_scrollbar") {
            // The slider held and moved to the end in steps, as a drag does.
            QScrollBar *bar = l->verticalScrollBar();
            bar->setSliderDown(true);
            const int steps = 40;
            for (int s = 1; s <= steps; ++s) {
                bar->setSliderPosition(int(qint64(bar->maximum()) * s / steps));
                waitMs(10);
            }
            bar->setSliderDown(false);
        } else if (action == "restore") {
            sub->showNormal();
        } else if (action == "resize") {
            sub->showNormal();
            waitMs(100);
            meter.reset();
            for (int s = 1; s <= 20; ++s) {
                sub->resize(sub->width() - 5, sub->height() - 5);
                waitMs(10);
            }
        } else if (action == "maximise") {
            sub->showNormal();
            waitMs(100);
            meter.reset();
            sub->showMaximized();
        } else if (action == "header_click") {
            QHeaderView *h = l->header();
            const QPoint p(h->sectionViewportPosition(1) + 5, h->height() / 2);
            QMouseEvent press(QEvent::MouseButtonPress, p, h->viewport()->mapToGlobal(p), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, p, h->viewport()->mapToGlobal(p), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &release);
        } else if (action == "tooltip_sum") {
            sendToolTip(daten()->lblSumme, QPoint(5, 5));
        } else if (action == "tooltip_remaining_caption") {
            sendToolTip(daten()->descRemaining, QPoint(5, 5));
        } else if (action == "tooltip_cell") {
            const QRect r = l->visualRect(l->model()->index(0, 1));
            sendToolTip(l->viewport(), r.center());
        } else if (action == "close_window") {
            sub->close();
        } else {
            return false;
        }
        return true;
    }
};

const char *const kActions[] = {
    "neu_cancel", "neu_ok", "options_open", "options_ok", "options_cancel", "about", "copy_one",
    "copy_selected_all", "copy_all_rows", "save_csv", "verlauf", "print", "pdf", "select_all",
    "select_all_twice", "select_to_end", "shift_click_far", "click_after_select_all", "menu_after_select_all", "ctrl_end",
    "drag_scrollbar", "restore", "resize", "maximise", "header_click", "tooltip_sum", "tooltip_remaining_caption",
    "tooltip_cell", "close_window", "exit",
};

bool usesBigStore(const QByteArray &action)
{
    return action.startsWith("options");
}

// bench_actions --child <action> <file> <calls> <report>: prints nothing, writes
// "stall_ns=... hwm_kb=..." to the report.
int runChild(int argc, char **argv)
{
    const QByteArray action = argv[2];
    const QString file = QString::fromLocal8Bit(argv[3]);
    const int calls = atoi(argv[4]);
    const QString reportPath = QString::fromLocal8Bit(argv[5]);
    // The offscreen platform's notes on every window would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    InitApplication(app);
    SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));
    QfTest::Person person;
    person.files = {file};
    person.install();
    StallMeter meter;
    auto *main = new frmMain;
    Child child{*main, person, meter, QFileInfo(reportPath).absolutePath(), calls};
    QByteArray result = "failed=1\n";
    QTimer::singleShot(0, main, [&] {
        waitMs(100);
        // The options dialog meets the full store alone: an import against
        // its prefixes is the import's own figure.
        if (usesBigStore(action))
            main->Daten();
        else
            main->mnuQuick->trigger();
        const int rows = usesBigStore(action) ? 0 : calls;
        if (!waitFor([&] { return main->DatenExists() && main->Daten()->lvwGespr->Count() == rows; }, 600000)) {
            result = "failed=import\n";
            QCoreApplication::exit(3);
            return;
        }
        waitMs(1500); // the count of the period's days runs while idle
        meter.start();
        waitMs(200);
        meter.reset();
        if (!child.run(action)) {
            result = "failed=unknown action\n";
            QCoreApplication::exit(3);
            return;
        }
        if (action == "exit")
            return;
        waitMs(300);
        result = "stall_ns=" + QByteArray::number(meter.worst()) + "\n";
        QCoreApplication::exit(0);
    });
    main->showMaximized();
    const int rc = app.exec();
    if (action == "exit" && child.exitStart) {
        delete main; // the window goes with the process's end
        result = "stall_ns=" + QByteArray::number(nowNs() - child.exitStart) + "\n";
    }
    result += "hwm_kb=" + QByteArray::number(BenchMemory::StatusKb("VmHWM")) + "\n";
    QFile out(reportPath);
    if (out.open(QIODevice::WriteOnly))
        out.write(result);
    out.close();
    std::fflush(stdout);
    std::_Exit(rc); // the rows' teardown is not measured
}

// A store as full as it may be: rules on and as many prefixes of eight digits
// as 2 MiB less the room a store keeps hold.
bool writeStore(const QString &folder, bool full)
{
    QDir().mkpath(folder + QStringLiteral("/QuotaFon"));
    QFile ini(folder + QStringLiteral("/QuotaFon/QuotaFon.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[Ignore]\nShorter=1\nShorterThan=3\nBeginIgnore=1\nNoEinh=1\nOutside=1\n";
    const char *const prefixes[] = {"0190", "0900", "0137", "01801", "11833"};
    int k = 0;
    for (const char *p : prefixes)
        text += QByteArray::number(k++) + '=' + p + '\n';
    if (full) {
        const qsizetype bound = 2 * 1024 * 1024 - 6 * 1024;
        for (int n = 0;; ++n) {
            const QByteArray line = QByteArray::number(k) + "=0999" + QByteArray::number(n).rightJustified(4, '0')
                                    + '\n';
            if (text.size() + line.size() > bound)
                break;
            text += line;
            ++k;
        }
        std::printf("  the full store: %d prefixes, %lld bytes\n", k, qlonglong(text.size()));
    }
    return ini.write(text) == text.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 6 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 9400000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("calls.txt"));
    const QString small = dir.filePath(QStringLiteral("small")), big = dir.filePath(QStringLiteral("big"));
    std::printf("the longest stall of the windows' thread in each action: %d counted calls imported, offscreen,"
                " a fresh process each\n", calls);
    std::fflush(stdout);
    if (QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_import"),
                          {QStringLiteral("--write"), QStringLiteral("counted"), QString::number(calls), file})
            != 0
        || !writeStore(small, false) || !writeStore(big, true)) {
        std::printf("could not write the call list or the store\n");
        return 2;
    }
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QList<QByteArray> only;
    if (qEnvironmentVariableIsSet("QF_BENCH_ACTIONS"))
        only = qgetenv("QF_BENCH_ACTIONS").split(',');

    QByteArray worstAction = "none";
    double worst = 0;
    for (const char *a : kActions) {
        const QByteArray action(a);
        if (!only.isEmpty() && !only.contains(action))
            continue;
        const QString report = dir.filePath(QStringLiteral("report"));
        QFile::remove(report);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), usesBigStore(action) ? big : small);
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(action), file, QString::number(calls), report});
        const bool ended = p.waitForFinished(900000);
        if (!ended)
            p.kill(), p.waitForFinished();
        QFile f(report);
        QMap<QByteArray, QByteArray> v;
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    v[line.left(eq)] = line.mid(eq + 1);
            }
        }
        if (!v.contains("stall_ns")) {
            std::printf("  %-26s failed (%s)\n", a,
                        !ended ? "no end in 900 s" : v.value("failed", "no report").constData());
            std::fflush(stdout);
            continue;
        }
        const double s = v.value("stall_ns").toDouble() / 1e9;
        std::printf("  %-26s %8.3f s   peak %6lld MB%s\n", a, s, v.value("hwm_kb").toLongLong() / 1024,
                    s > 0.1 ? "   over 0.1 s" : "");
        std::fflush(stdout);
        if (s > worst) {
            worst = s;
            worstAction = action;
        }
    }
    std::printf("summary: worst_action=%s worst_stall_s=%.3f\n", worstAction.constData(), worst);
    return 0;
}
