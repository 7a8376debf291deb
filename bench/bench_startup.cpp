// Start-up to the first painted main window: the program (options window created,
// settings loaded) against a bare Qt main window with a workspace, a menu and a
// status bar (bare_window, a program of Qt's widgets alone). Then the file
// dialog "Textdatei zum Importieren wählen" as it first appears: QuickImport
// from the menu of the painted main window to the dialog's first paint, against
// the bare window opening a QFileDialog of Qt's own on the same folder (the
// dialog cancelled at once in both). Each is started as a fresh process many
// times, in the same folder of call lists; medians are printed.
//
//   bench_startup [runs]

#ifdef __linux__
#include "benchdisplay.h"
#endif

#include "app/application.h"
#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Ends the process at the first paint of any widget of the main window.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window) : m_window(window) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->window() == m_window) {
                m_done = true;
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Once the main window has painted, QuickImport from its menu; at the first
// paint of the file dialog it opens, the time since the command is printed
// ("dialog <ms>") and the dialog cancelled.
int runFileDialog(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitApplication(app);
    frmMain window;
    qint64 command = 0;
    bool windowPainted = false, dialogPainted = false;
    class Watch : public QObject
    {
    public:
        std::function<bool(QObject *)> onPaint;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint(o);
            return false;
        }
    } watch;
    watch.onPaint = [&](QObject *o) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return false;
        if (!windowPainted && w->window() == &window) {
            windowPainted = true;
            QTimer::singleShot(0, &window, [&] {
                command = nowNs();
                window.mnuQuick->trigger(); // returns once the dialog is cancelled
                QCoreApplication::exit(dialogPainted ? 0 : 3);
            });
        }
        auto *dialog = qobject_cast<QFileDialog *>(w->window());
        if (windowPainted && !dialogPainted && dialog
            && dialog->windowTitle() == QStringLiteral("Textdatei zum Importieren wählen")) {
            dialogPainted = true;
            QTimer::singleShot(0, dialog, [dialog, &command] {
                std::printf("dialog %.3f\n", (nowNs() - command) / 1e6);
                std::fflush(stdout);
                dialog->reject();
            });
        }
        return false;
    };
    app.installEventFilter(&watch);
    window.showMaximized();
    return app.exec();
}

int runProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitApplication(app);
    frmMain window;
    FirstPaint filter(&window);
    app.installEventFilter(&filter);
    window.showMaximized();
    return app.exec();
}

double timeOnce(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForReadyRead(30000);
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(30000);
    return ms;
}

// The milliseconds a fresh process printed after "dialog"; -1 when it failed.
double dialogOnce(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                  const QString &folder)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("dialog ");
    return at < 0 ? -1 : out.mid(at + 7).trimmed().toDouble();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--program")
        return runProgram(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--file-dialog")
        return runFileDialog(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    QTemporaryDir config; // the program's settings store, never the user's
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareWindow = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window");
    const QStringList asProgram{QStringLiteral("--program")};

    std::vector<double> program, bare;
    timeOnce(self, asProgram, env); // warm the caches
    timeOnce(bareWindow, {}, env);
    for (int i = 0; i < runs; ++i) {
        program.push_back(timeOnce(self, asProgram, env));
        bare.push_back(timeOnce(bareWindow, {}, env));
    }
    const double p = median(program), b = median(bare);
    std::printf("start-up to first paint (median of %d, platform %s)\n", runs,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  quotafon total   %8.1f ms\n", p);
    std::printf("  bare Qt window   %8.1f ms\n", b);
    std::printf("  ratio            %8.2f (target <= 1.50)\n", p / b);
    std::fflush(stdout);

    // A folder of call lists, and a few other files, for both dialogs.
    QTemporaryDir folder;
    for (int i = 1; i <= 24; ++i) {
        QFile f(folder.filePath(QStringLiteral("GESPR%1.TXT").arg(i, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(4096, ' ')) != 4096)
            return 1;
    }
    for (const char *name : {"liesmich.pdf", "Rechnung.csv", "notizen.odt"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    QDir(folder.path()).mkdir(QStringLiteral("Archiv"));
    const QStringList programDialog{QStringLiteral("--file-dialog")};
    const QStringList bareDialog{QStringLiteral("--file-dialog"), QStringLiteral("Textdatei zum Importieren wählen"),
                                 QStringLiteral("Textdateien von PhoneMaster (*.TXT)")};
    // The program's dialog against the bare one on a platform: the ratio of the medians, -1 when a run failed.
    auto dialogs = [&](const QProcessEnvironment &platform, const char *where) {
        std::vector<double> programDialogs, bareDialogs;
        dialogOnce(self, programDialog, platform, folder.path()); // warm the caches
        dialogOnce(bareWindow, bareDialog, platform, folder.path());
        for (int i = 0; i < runs; ++i) {
            // Each a fresh process with a store of its own: the dialog's first appearance.
            QTemporaryDir own;
            QProcessEnvironment fresh = platform;
            fresh.insert(QStringLiteral("XDG_CONFIG_HOME"), own.path());
            const double pd = dialogOnce(self, programDialog, fresh, folder.path());
            const double bd = dialogOnce(bareWindow, bareDialog, fresh, folder.path());
            if (pd < 0 || bd < 0) {
                std::printf("the file dialog's run failed (%s)\n", where);
                return -1.0;
            }
            programDialogs.push_back(pd);
            bareDialogs.push_back(bd);
        }
        const double pd = median(programDialogs), bd = median(bareDialogs);
        std::printf("the file dialog, from the command to its first paint (median of %d, fresh processes, %s)\n", runs,
                    where);
        std::printf("  \"Textdatei zum Importieren wählen\" (QuickImport) %8.1f ms\n", pd);
        std::printf("  a bare QFileDialog on the same folder           %8.1f ms\n", bd);
        std::printf("  ratio            %8.2f (target <= 1.20)\n", pd / bd);
        std::fflush(stdout);
        return pd / bd;
    };
    const double dialog = dialogs(env, qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    // And on an X display of its own, as the real-display tests start theirs.
    double dialogX11 = -1;
#ifdef __linux__
    BenchDisplay::Xvfb xvfb;
    if (xvfb.start()) {
        QProcessEnvironment x11 = env;
        x11.remove(QStringLiteral("WAYLAND_DISPLAY"));
        x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x11.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.name()));
        dialogX11 = dialogs(x11, "xcb on an Xvfb of its own");
    } else {
        std::printf("no X display of its own (Xvfb could not be started)\n");
    }
#endif
    auto figure = [](double v) { return v > 0 ? QByteArray::number(v, 'f', 2) : QByteArray("na"); };
    std::printf("summary: startup_x_bare=%.2f file_dialog_x_bare=%s file_dialog_x_bare_x11=%s\n", p / b,
                figure(dialog).constData(), figure(dialogX11).constData());
    return dialog > 0 ? 0 : 1;
}
