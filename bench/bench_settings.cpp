// The settings store with a long prefix list, as a user meets it, against plain
// QSettings writing and reading the same keys (plain_settings, a program of its
// own that links Qt's core alone). Every figure is a fresh process's first run,
// the median of three:
// - OK: the options dialog opened from the menu over a stored list, one prefix
//   added or taken away, OK clicked until the dialog is gone; against plain
//   QSettings writing the keys the program wrote over a file of the same keys.
// - the next start: the process's start to its main window's first paint, with
//   the store against with none; the difference against plain QSettings reading
//   every key and value of the program's file.
// - opening the options dialog: the menu command to the dialog's first paint.
// Also the program's SaveSettings and LoadSettings alone.
//
//   bench_settings [entries ...]     (default: 1000 100000)

#include "app/application.h"
#include "app/frmMain.h"
#include "settings/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const QString kAdded = QStringLiteral("0999999");

void fill(frmOptions &o, int entries, int seed)
{
    QStringList list;
    list.reserve(entries);
    for (int k = 0; k < entries; ++k)
        list << QStringLiteral("0%1").arg(190000 + seed + k);
    o.lstIgnore->clear();
    o.lstIgnore->addItems(list);
}

// Calls back after the first paint of a widget of the given window is done.
class PaintWatch : public QObject
{
public:
    std::function<QWidget *()> window;
    std::function<void()> painted;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && painted) {
            auto *w = qobject_cast<QWidget *>(o);
            QWidget *target = window();
            if (w && target && w->window() == target) {
                std::function<void()> then = std::exchange(painted, nullptr);
                QTimer::singleShot(0, this, then);
            }
        }
        return false;
    }
};

// A step in a process of its own, printing its figures in microseconds:
//   save <entries>  SaveSettings with that many list entries
//   load            LoadSettings
//   ok              the options dialog from the menu, a prefix added (or the one
//                   added before taken away), OK: the opening and the OK
//   start           the start to the main window's first paint
int runChild(const QString &step, int entries, qint64 started)
{
    if (step == QLatin1String("save") || step == QLatin1String("load")) {
        frmMain main;
        frmOptions &o = *main.Options();
        QElapsedTimer t;
        if (step == QLatin1String("save")) {
            fill(o, entries, 7);
            t.start();
            main.SaveSettings();
        } else {
            t.start();
            main.LoadSettings();
        }
        std::printf("%lld\n", static_cast<long long>(t.nsecsElapsed() / 1000));
        return 0;
    }
    const qint64 before = started;
    frmMain main;
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    watch.window = [&main]() -> QWidget * { return &main; };
    int rc = 0;
    if (step == QLatin1String("start")) {
        watch.painted = [&] {
            std::printf("%lld\n", static_cast<long long>((nowNs() - before) / 1000));
            QCoreApplication::exit(0);
        };
    } else {
        qint64 t0 = 0, opened = 0, ok = 0;
        watch.painted = [&] {
            watch.window = [&main]() -> QWidget * { return main.OptionsExists() ? main.Options() : nullptr; };
            watch.painted = [&] {
                opened = nowNs();
                frmOptions *o = main.Options();
                QListWidget *list = o->lstIgnore;
                if (list->count() > 0 && list->item(list->count() - 1)->text() == kAdded)
                    delete list->takeItem(list->count() - 1);
                else
                    list->addItem(kAdded);
                const qint64 click = nowNs();
                o->cmdOK->click();
                QCoreApplication::processEvents();
                ok = nowNs() - click;
                if (o->isVisible())
                    rc = 3; // OK did not close the dialog: the save failed
            };
            t0 = nowNs();
            main.mnuSettings->trigger();
            std::printf("%lld %lld\n", static_cast<long long>((opened - t0) / 1000), static_cast<long long>(ok / 1000));
            QCoreApplication::exit(opened && ok && rc == 0 ? 0 : 3);
        };
    }
    main.showMaximized();
    return std::max(rc, QApplication::exec());
}

// A fresh process's figures (microseconds); empty when it failed.
QList<double> runProcess(const QString &program, const QStringList &args,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QList<double> values;
    for (const QByteArray &v : p.readAllStandardOutput().trimmed().split(' '))
        values << v.toDouble();
    return values;
}

QList<double> runStep(const char *self, const QString &step, int entries,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return runProcess(QString::fromLocal8Bit(self), {QStringLiteral("--child"), step, QString::number(entries)}, env);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

// The median of three fresh processes' figure `index`, in milliseconds; -1 when one failed.
double medianOf3(const std::function<QList<double>()> &run, int index = 0)
{
    std::vector<double> v;
    for (int i = 0; i < 3; ++i) {
        const QList<double> r = run();
        if (r.size() <= index)
            return -1;
        v.push_back(r[index] / 1000.0);
    }
    return median(v);
}

QByteArray figure(double v, int decimals)
{
    return v > 0 ? QByteArray::number(v, 'f', decimals) : QByteArray("na");
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 started = nowNs();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc == 4 && QByteArray(argv[1]) == "--child";
    QTemporaryDir settings, empty, plain, runtime;
    if (!child) {
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
        // A desktop session has one; without it Qt warns at every start.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        }
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    }
    QApplication app(argc, argv);
    InitApplication(app);
    if (child)
        return runChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), started);

    const QString plainSettings = QCoreApplication::applicationDirPath() + QStringLiteral("/plain_settings");
    const QString store = settings.path() + QStringLiteral("/QuotaFon/QuotaFon.ini");
    const QString plainFile = plain.path() + QStringLiteral("/plain.ini");
    QProcessEnvironment noStore = QProcessEnvironment::systemEnvironment();
    noStore.insert(QStringLiteral("XDG_CONFIG_HOME"), empty.path());

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(1, std::atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {1000, 100000};
    std::printf("the settings store with a prefix list, each figure a fresh process's first run (median of 3),"
                " offscreen\n");
    double okRatio = -1, loadRatio = -1, open = -1;
    for (int entries : sizes) {
        // A stored list of that length first, then the measured save over it.
        if (runStep(argv[0], QStringLiteral("save"), entries).isEmpty())
            return 1;
        const double save = medianOf3([&] { return runStep(argv[0], QStringLiteral("save"), entries); });
        const double load = medianOf3([&] { return runStep(argv[0], QStringLiteral("load"), entries); });
        const qint64 bytes = QFileInfo(store).size();
        if (save < 0 || load < 0)
            return 1;
        std::printf("%7d entries (%lld bytes): SaveSettings %8.1f ms, LoadSettings %8.1f ms\n", entries,
                    static_cast<long long>(bytes), save, load);

        std::vector<double> opens, oks;
        for (int i = 0; i < 3; ++i) {
            const QList<double> r = runStep(argv[0], QStringLiteral("ok"), entries);
            if (r.size() < 2) {
                std::printf("the options dialog's OK failed\n");
                return 1;
            }
            opens.push_back(r[0] / 1000.0);
            oks.push_back(r[1] / 1000.0);
        }
        const double openMs = median(opens), okMs = median(oks);
        // Plain QSettings writes the keys the program's OK wrote, over a file of the same keys.
        QFile::remove(plainFile);
        if (runProcess(plainSettings, {QStringLiteral("write"), store, plainFile}).isEmpty())
            return 1;
        const double plainWrite =
            medianOf3([&] { return runProcess(plainSettings, {QStringLiteral("write"), store, plainFile}); });
        const double plainRead = medianOf3([&] { return runProcess(plainSettings, {QStringLiteral("read"), store}); });
        const double startWith = medianOf3([&] { return runStep(argv[0], QStringLiteral("start"), 0); });
        const double startWithout = medianOf3([&] { return runStep(argv[0], QStringLiteral("start"), 0, noStore); });
        if (plainWrite < 0 || plainRead < 0 || startWith < 0 || startWithout < 0)
            return 1;
        const double startLoad = startWith - startWithout;
        std::printf("        options dialog from the menu %7.1f ms; OK %7.1f ms, plain QSettings writing the same keys"
                    " %7.1f ms = %.2f x\n",
                    openMs, okMs, plainWrite, okMs / plainWrite);
        std::printf("        the start to the main window %7.1f ms, without a store %7.1f ms: the store adds %7.1f ms,"
                    " plain QSettings reading it %7.1f ms = %.2f x\n",
                    startWith, startWithout, startLoad, plainRead, startLoad / plainRead);
        std::fflush(stdout);
        // The summary gives 100,000 entries, or the longest list when that is not measured.
        if (entries == 100000 || (!sizes.contains(100000) && entries == *std::max_element(sizes.begin(), sizes.end()))) {
            okRatio = okMs / plainWrite;
            loadRatio = startLoad / plainRead;
            open = openMs / 1000.0;
        }
    }
    std::printf("summary: settings_ok_x_qsettings=%s settings_load_x_qsettings=%s options_open_100k_s=%s\n",
                figure(okRatio, 2).constData(), figure(loadRatio, 2).constData(), figure(open, 3).constData());
    return 0;
}
