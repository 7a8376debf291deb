// Start-up to the first painted main window: the program (options window created,
// settings loaded) against a bare Qt main window with a workspace, a menu and a
// status bar (bare_window, a program of Qt's widgets alone). Each is started as
// a fresh process many times; medians are printed.
//
//   bench_startup [runs]

#include "app/application.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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
    return 0;
}
