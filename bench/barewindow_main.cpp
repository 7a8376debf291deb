// The bare Qt main window that start-up and import are weighed against, as a
// program of its own: it links Qt's widgets alone, none of quotafon total's code
// or libraries, so that its start costs what any small Qt program's does.
//
//   bare_window [report]
//
// At the first paint of the window it prints "painted" and ends; given a
// report path, it writes the moments main_painted, exit and gone there.

#include "barewindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window) : m_window(window) {}
    qint64 painted = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && painted == 0) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->window() == m_window) {
                // Taken once the paint is done, as the program's are.
                QTimer::singleShot(0, qApp, [this] {
                    painted = nowNs();
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
                painted = -1;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

int main(int argc, char **argv)
{
    const char *report = argc > 1 ? argv[1] : nullptr;
    int rc = 0;
    qint64 painted = 0, exited = 0;
    {
        QApplication app(argc, argv);
        std::unique_ptr<QMainWindow> window = MakeBareWindow();
        FirstPaint watch(window.get());
        app.installEventFilter(&watch);
        window->showMaximized();
        rc = app.exec();
        painted = watch.painted;
        exited = nowNs();
        app.removeEventFilter(&watch);
    }
    if (report) {
        FILE *f = std::fopen(report, "w");
        if (!f)
            return 2;
        std::fprintf(f, "main_painted=%lld\nexit=%lld\ngone=%lld\n", (long long)painted, (long long)exited,
                     (long long)nowNs());
        if (std::fclose(f) != 0)
            return 2;
    }
    return rc;
}
