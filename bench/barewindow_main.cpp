// The bare Qt main window that start-up and import are weighed against, as a
// program of its own: it links Qt's widgets alone, none of quotafon total's code
// or libraries, so that its start costs what any small Qt program's does.
//
//   bare_window [report]
//   bare_window --file-dialog <title> <name filter>
//   bare_window --stay <ready>
//
// At the first paint of the window it prints "painted" and ends; given a
// report path, it writes the moments main_painted, exit and gone there. With
// --file-dialog it opens, once the window has painted, Qt's own file dialog on
// the working folder (the widget dialog, as the program's on Linux), prints
// "dialog <ms>" from the command to the dialog's first paint, and cancels it.
// With --stay it stays after the first paint, for its pixels to be seen from
// outside, and writes the screen rectangles of its menu bar and status bar
// ("menu x y w h", "status x y w h") to the file ready.

#include "barewindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <cstring>
#include <functional>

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

class PaintWatch : public QObject
{
public:
    std::function<void(QWidget *)> onPaint;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && onPaint) {
            if (auto *w = qobject_cast<QWidget *>(o))
                onPaint(w);
        }
        return false;
    }
};

int fileDialog(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = QString::fromLocal8Bit(argv[2]);
    const QString filter = QString::fromLocal8Bit(argv[3]);
    std::unique_ptr<QMainWindow> window = MakeBareWindow();
    PaintWatch watch;
    bool windowPainted = false, dialogPainted = false;
    qint64 command = 0;
    watch.onPaint = [&](QWidget *w) {
        if (!windowPainted && w->window() == window.get()) {
            windowPainted = true;
            QTimer::singleShot(0, window.get(), [&] {
                command = nowNs();
                QFileDialog dialog(window.get(), title);
                dialog.setOption(QFileDialog::DontUseNativeDialog, true);
                dialog.setNameFilter(filter);
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.exec();
                QCoreApplication::exit(dialogPainted ? 0 : 3);
            });
        }
        auto *dialog = qobject_cast<QFileDialog *>(w->window());
        if (windowPainted && !dialogPainted && dialog) {
            dialogPainted = true;
            QTimer::singleShot(0, dialog, [dialog, &command] {
                std::printf("dialog %.3f\n", (nowNs() - command) / 1e6);
                std::fflush(stdout);
                dialog->reject();
            });
        }
    };
    app.installEventFilter(&watch);
    window->showMaximized();
    return app.exec();
}

QByteArray screenRect(const char *name, QWidget *w)
{
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return QByteArray(name) + ' ' + QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' '
           + QByteArray::number(r.width()) + ' ' + QByteArray::number(r.height()) + '\n';
}

int stay(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString ready = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<QMainWindow> window = MakeBareWindow();
    PaintWatch watch;
    bool painted = false;
    watch.onPaint = [&](QWidget *w) {
        if (painted || w->window() != window.get())
            return;
        painted = true;
        QTimer::singleShot(0, window.get(), [&] {
            QFile f(ready + QStringLiteral(".part"));
            if (!f.open(QIODevice::WriteOnly)
                || f.write(screenRect("menu", window->menuBar()) + screenRect("status", window->statusBar())) < 0)
                QCoreApplication::exit(2);
            f.close();
            QFile::remove(ready);
            f.rename(ready);
        });
    };
    app.installEventFilter(&watch);
    window->showMaximized();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--stay") == 0)
        return stay(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--file-dialog") == 0)
        return fileDialog(argc, argv);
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
