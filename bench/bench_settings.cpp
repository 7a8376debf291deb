// The options dialog's OK with a long prefix list: one save that replaces a
// stored list of the same length, and the load of the next start. Each figure
// is a fresh process's first save or load.
//
//   bench_settings [entries ...]     (default: 1000 100000)

#include "app/application.h"
#include "app/frmMain.h"
#include "settings/frmOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void fill(frmOptions &o, int entries, int seed)
{
    QStringList list;
    list.reserve(entries);
    for (int k = 0; k < entries; ++k)
        list << QStringLiteral("0%1").arg(190000 + seed + k);
    o.lstIgnore->clear();
    o.lstIgnore->addItems(list);
}

// One step in a process of its own: "save" with `entries` list entries, or "load".
int runChild(const QString &step, int entries)
{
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

double runStep(const char *self, const QString &step, int entries)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), step, QString::number(entries)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble() / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc == 4 && QByteArray(argv[1]) == "--child";
    QTemporaryDir settings;
    if (!child) {
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    }
    QApplication app(argc, argv);
    InitApplication(app);
    if (child)
        return runChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(1, std::atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {1000, 100000};
    std::printf("settings save (OK) replacing a stored list of the same length, and the next start's load;\n"
                "each a fresh process's first run, offscreen\n");
    for (int entries : sizes) {
        // A stored list of that length first, then the measured save over it.
        if (runStep(argv[0], QStringLiteral("save"), entries) < 0)
            return 1;
        const double save = runStep(argv[0], QStringLiteral("save"), entries);
        const double load = runStep(argv[0], QStringLiteral("load"), entries);
        const qint64 bytes = QFileInfo(settings.path() + QStringLiteral("/QuotaFon/QuotaFon.ini")).size();
        if (save < 0 || load < 0)
            return 1;
        std::printf("%7d entries (%lld bytes): save %8.1f ms, load %8.1f ms\n", entries,
                    static_cast<long long>(bytes), save, load);
    }
    return 0;
}
