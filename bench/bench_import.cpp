// The whole import of a large call list into the period window, headless, with
// the ignore rules on: reading, rows, rules, totals and display, as the menu's
// QuickImport runs it (the file dialog answered by its test responder). Timed
// against `wc -l` on the same file in the same run.
//
//   bench_import [calls ...]      (default 100000 1000000)
//   QF_BENCH_PARTS=1 bench_import 100000   (the breakdown below for any size)
//
// For each size: a call list written by the generator below; wc -l on it (best
// of three); three runs of: a QuickImport into a fresh, shown main window, a
// second import of the same file ahead of the rows already there, the window of
// both closed. Memory is the process's resident size (VmRSS, after giving freed
// memory back) and its peak (VmHWM, reset before the import) over the shown main
// window with the settings loaded, per row of the first import, the file's bytes
// included. From a million calls on, the steps of the run are then timed one by
// one, to show where the time goes.
//
// The generator: numbers of the German network (area codes, mobile blocks,
// international calls), internal calls to "22" without units, directory
// assistance and premium-rate numbers whose prefixes the rules list, free calls
// without units, two months of dates in order (October and November 2004),
// durations from 0 to 99 minutes as MM:SS,hh, costs by units, CR LF. The period
// comes from the first call, so the rules grey November. The program sums the
// counted minutes as a 16-bit number, and a larger sum fails the import; so once
// the counted calls of October reach 16,000 minutes (the second import sums both
// lists), every further call of that month is a free one, which the zero-units
// rule greys. Nearly every row is therefore grey: the costlier case for the list.
//
// The rules come from a settings file written before the program starts, as an
// earlier session would have left it.

#include "benchmemory.h"
#include "tests/support/person.h"

#include "app/application.h"
#include "app/frmMain.h"
#include "import/calllist.h"
#include "period/frmDaten.h"
#include "settings/frmOptions.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// --- The generator ----------------------------------------------------------------

class Random
{
public:
    explicit Random(quint64 seed)
        : m_s(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    quint32 next()
    {
        m_s ^= m_s << 13;
        m_s ^= m_s >> 7;
        m_s ^= m_s << 17;
        return quint32(m_s >> 16);
    }
    int below(int n) { return int(next() % quint32(n)); }
    template<size_t N>
    const char *pick(const char *const (&list)[N])
    {
        return list[size_t(below(int(N)))];
    }

private:
    quint64 m_s;
};

const char *const kPrefixes[] = {"0190", "0900", "0137", "01801", "11833"};

void digits(QByteArray &out, Random &r, int n)
{
    for (int i = 0; i < n; ++i)
        out += char('0' + r.below(10));
}

QByteArray phoneNumber(Random &r, int kind)
{
    static const char *const areas[] = {"30", "40", "89", "221", "211", "69", "711", "341", "351", "4101", "6151",
                                        "30", "30", "30"};
    static const char *const mobiles[] = {"151", "152", "157", "159", "160", "162", "170", "171", "172",
                                          "173", "174", "175", "176", "177", "178", "179"};
    static const char *const countries[] = {"43", "41", "33", "39", "90", "1", "44", "48"};
    QByteArray n;
    switch (kind) {
    case 0:
        return "22"; // internal
    case 1:
        return "11833";
    case 2: {
        n = r.pick(kPrefixes);
        if (n == "11833")
            n = "0190";
        digits(n, r, 6 + r.below(2));
        return n;
    }
    case 3:
        n = "00";
        n += r.pick(countries);
        digits(n, r, 8 + r.below(3));
        return n;
    case 4:
        n = "0";
        n += r.pick(mobiles);
        digits(n, r, 7 + r.below(2));
        return n;
    default:
        n = "0";
        n += r.pick(areas);
        n += char('2' + r.below(8));
        digits(n, r, 4 + r.below(4));
        return n;
    }
}

void put(char *line, int start, const char *text, int length, bool right = false)
{
    const int n = int(std::strlen(text));
    std::memcpy(line + start - 1 + (right ? length - n : 0), text, size_t(n));
}

QByteArray makeCallList(int calls, quint64 seed)
{
    QByteArray out;
    out.reserve(qsizetype(calls) * 114 + 400);
    out += "PhoneMaster Gespr\xe4" "chsliste \x96 Anschluss 030 23125000          Export vom 01.12.04 08:30\r\n";
    out += "Nr.         Rufnummer                       Datum         Uhrzeit          Einh.   Dauer"
           "                Kosten\r\n";
    out += QByteArray(112, '-') + "\r\n";

    Random r(seed);
    const QDate first(2004, 10, 1);
    const int days = 61;
    int budget = 16000;
    char line[114];
    char field[40];
    for (int i = 0; i < calls; ++i) {
        const qint64 pos = qint64(i) * days;
        const int day = int(pos / calls);
        const int second = 7 * 3600 + int((pos % calls) * (16 * 3600) / calls);
        const QDate date = first.addDays(day);

        const int k = r.below(100);
        const int kind = k < 4 ? 0 : k < 6 ? 1 : k < 9 ? 2 : k < 13 ? 3 : k < 38 ? 4 : 5;
        const QByteArray number = phoneNumber(r, kind);

        const int m = r.below(1000);
        const int minutes = m < 500 ? r.below(5) : m < 850 ? r.below(20) : r.below(100);
        const int seconds = r.below(60);
        const int hundredths = r.below(100);
        int units = kind == 0 ? 0 : 1 + (minutes * 60 + seconds) / 90;
        if (kind != 0 && r.below(50) == 0)
            units = 0; // a free call
        const bool listed = kind == 1 || kind == 2;
        if (!listed && number.size() > 3 && units > 0 && day < 31) {
            const int counted = minutes + (seconds > 0 ? 1 : 0);
            if (counted > budget)
                units = 0;
            else
                budget -= counted;
        }

        std::memset(line, ' ', 112);
        std::snprintf(field, sizeof field, "%d", i + 1);
        put(line, 1, field, 11, true);
        put(line, 13, number.constData(), 30);
        std::snprintf(field, sizeof field, "%02d.%02d.%02d", date.day(), date.month(), date.year() % 100);
        put(line, 45, field, 8);
        std::snprintf(field, sizeof field, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
        put(line, 59, field, 8);
        std::snprintf(field, sizeof field, "%d", units);
        put(line, 76, field, 5, true);
        std::snprintf(field, sizeof field, "%02d:%02d,%02d", minutes, seconds, hundredths);
        put(line, 84, field, 16);
        const int cents = units * 62 / 10;
        std::snprintf(field, sizeof field, "%d,%02d \x80", cents / 100, cents % 100);
        put(line, 105, field, 8, true);
        line[112] = '\r';
        line[113] = '\n';
        out.append(line, 114);
    }
    return out;
}

// --- Measurements ---------------------------------------------------------------

// From the start of the process to its end, best of three on the file just
// written (so in the page cache): wc's own start-up, about 1.5 ms of 15 to 20
// here, is part of what it takes to count the lines.
double wcLines(const QString &path, qint64 &lines)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QProcess wc;
        QElapsedTimer timer;
        timer.start();
        wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
        wc.waitForFinished(-1);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        lines = wc.readAllStandardOutput().trimmed().split(' ').first().toLongLong();
    }
    return best;
}

// The rules on, as an earlier session saved them: the settings file on disk,
// from which the options window loads them.
bool storeRulesOn(const QString &settingsFolder)
{
    QDir().mkpath(settingsFolder + QStringLiteral("/QuotaFon"));
    QFile ini(settingsFolder + QStringLiteral("/QuotaFon/QuotaFon.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[Ignore]\nShorter=1\nShorterThan=3\nBeginIgnore=1\nNoEinh=1\nOutside=1\n";
    int k = 0;
    for (const char *p : kPrefixes)
        text += QByteArray::number(k++) + '=' + p + '\n';
    return ini.write(text) == text.size();
}

struct Timed
{
    double run = 0;   // the menu command, to its end
    double paint = 0; // the first paint of the window after it
    double total() const { return run + paint; }
};

Timed timeImport(QAction *command)
{
    Timed t;
    QElapsedTimer timer;
    timer.start();
    command->trigger();
    t.run = timer.nsecsElapsed() / 1e9;
    timer.restart();
    settle();
    t.paint = timer.nsecsElapsed() / 1e9;
    return t;
}

int greyRows(ListView *list)
{
    const QColor grey = QBColor(7);
    int n = 0;
    for (int i = 1; i <= list->Count(); ++i)
        n += list->ForeColor(i) == grey ? 1 : 0;
    return n;
}

// The steps of the run one after another, each measured with those before it
// and printed as what it adds: where the time of an import goes.
void parts(const QString &path, int calls)
{
    frmMain main;
    main.showMaximized();
    main.Von = QDate(2004, 10, 1);
    main.Bis = QDate(2004, 10, 31);
    settle();
    const QColor grey = QBColor(7);
    enum Upto { Read, Lines, Rows, Rules, Grey, Insert, Sum, Paint, Steps };
    const char *names[Steps] = {"reading the file", "lines and fields", "rows into a batch", "ignore rules",
                                "grey rows", "batch into the list", "summing", "first paint"};
    double best[Steps];
    std::fill(best, best + Steps, 1e9);
    for (int round = 0; round < 2; ++round) {
        for (int upto = Read; upto < Steps; ++upto) {
            frmDaten *daten = main.Daten();
            QElapsedTimer timer;
            timer.start();
            {
                CallListFile file(path);
                ListBatch batch(file.Buffer());
                batch.SetJudgement(MakeRowJudgement(main.IgnorierenOptions()));
                for (int h = 0; h < 3; ++h)
                    file.ReadLine();
                qint64 sink = 0;
                while (upto >= Lines && !file.AtEnd()) {
                    const QByteArrayView line = file.ReadLine();
                    main.Zeile = QByteArray::fromRawData(line.data(), line.size());
                    if (line.isEmpty())
                        break;
                    const CallLine c = CutCallLine(line);
                    sink += c.Duration.size() + c.Cost.size();
                    if (upto < Rows)
                        continue;
                    const QByteArrayView cells[7] = {c.Entry, c.Phone, c.Date, c.Time, c.Units, c.Duration, c.Cost};
                    const int row = batch.AddRow(daten->NextKeyNumber(), cells);
                    if (upto < Rules)
                        continue;
                    const quint8 rules = IgnoreCallLineRules(main.Zeile, main.Zeile, main.IgnorierenOptions());
                    if (upto >= Grey && rules) {
                        batch.SetRowForeColor(row, grey);
                        batch.SetRowRules(row, rules);
                    }
                }
                main.Zeile = QByteArray();
                if (upto >= Insert)
                    daten->lvwGespr->AddBatch(1, batch);
                if (upto >= Sum) {
                    ListView *list = daten->lvwGespr;
                    for (int i = 1; i <= list->Count(); ++i) {
                        if (!list->IsForeColor(i, 0, grey))
                            sink += CallMinutes(list->SubItemView(i, 5));
                    }
                }
                if (upto >= Paint)
                    settle();
                if (sink == 42)
                    std::printf(" ");
            }
            best[upto] = std::min(best[upto], timer.nsecsElapsed() / 1e9);
            main.CloseDaten();
            settle();
            BenchMemory::GiveBackFreedMemory();
        }
    }
    std::printf("  where the time goes (each step measured with those before it, best of two):\n");
    for (int upto = Read; upto < Steps; ++upto) {
        const double added = best[upto] - (upto > Read ? best[upto - 1] : 0.0);
        std::printf("    %-22s %.3f s  %4.0f ns a row\n", names[upto], added, added * 1e9 / calls);
    }
}

struct Figures
{
    Timed first, second;
    double close = 0;
    double retained = 0, peak = 0; // bytes a row
};

bool importRun(const QString &path, int calls, Figures &f)
{
    // The menu's two imports each ask for the file once.
    QfTest::Person person;
    person.files = {path, path};
    person.install();
    auto *main = new frmMain;
    main->showMaximized();
    settle();
    BenchMemory::GiveBackFreedMemory();
    const qint64 rssBefore = BenchMemory::StatusKb("VmRSS");
    BenchMemory::ResetPeak();

    f.first = timeImport(main->mnuQuick);
    BenchMemory::GiveBackFreedMemory();
    const qint64 rssAfter = BenchMemory::StatusKb("VmRSS");
    const qint64 peak = BenchMemory::StatusKb("VmHWM");
    if (person.failures() || QfTest::Questions(person) || !main->DatenExists()
        || main->Daten()->lvwGespr->Count() != calls) {
        std::printf("THE IMPORT FAILED (%d failures, %d questions)\n", person.failures(), QfTest::Questions(person));
        return false;
    }
    ListView *list = main->Daten()->lvwGespr;
    f.retained = double(rssAfter - rssBefore) * 1024.0 / calls;
    f.peak = double(peak - rssBefore) * 1024.0 / calls;
    const int grey = greyRows(list);
    const QString sum = main->Daten()->lblSumme->text();

    f.second = timeImport(main->mnuImportTxt);
    if (person.failures() || list->Count() != 2 * calls) {
        std::printf("THE SECOND IMPORT FAILED\n");
        return false;
    }

    QElapsedTimer timer;
    timer.start();
    main->CloseDaten();
    settle();
    f.close = timer.nsecsElapsed() / 1e9;

    std::printf("    import %.3f s (run %.3f + paint %.3f), %d rows, %d grey, %s; second ahead of it %.3f s"
                " (run %.3f + paint %.3f); close %.3f s\n",
                f.first.total(), f.first.run, f.first.paint, calls, grey, qPrintable(sum), f.second.total(),
                f.second.run, f.second.paint, f.close);
    delete main;
    settle();
    BenchMemory::GiveBackFreedMemory();
    return true;
}

bool benchSize(int calls, const QTemporaryDir &dir, const QString &wcPath)
{
    const QString path = dir.filePath(QStringLiteral("Gespraeche_%1.TXT").arg(calls));
    {
        const QByteArray bytes = makeCallList(calls, quint64(calls));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::printf("cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    BenchMemory::GiveBackFreedMemory();
    const qint64 fileBytes = QFileInfo(path).size();
    std::printf("\n%d calls, %.1f MB\n", calls, fileBytes / 1e6);

    double wc = 0;
    qint64 lines = 0;
    if (!wcPath.isEmpty()) {
        wc = wcLines(path, lines);
        std::printf("  wc -l: %.3f s (%lld lines, best of 3)\n", wc, lines);
    }

    constexpr int runs = 3;
    Figures best, firstRun;
    best.first.run = best.second.run = best.close = 1e9;
    double worstClose = 0;
    for (int run = 1; run <= runs; ++run) {
        std::printf("  run %d:\n", run);
        Figures f;
        if (!importRun(path, calls, f))
            return false;
        if (run == 1)
            firstRun = f;
        if (f.first.total() < best.first.total())
            best.first = f.first;
        if (f.second.total() < best.second.total())
            best.second = f.second;
        worstClose = std::max(worstClose, f.close);
    }
    std::printf("  whole import: first run %.3f s, best %.3f s", firstRun.first.total(), best.first.total());
    if (wc > 0)
        std::printf(" = %.1f times wc -l (first run %.1f; target 10)", best.first.total() / wc,
                    firstRun.first.total() / wc);
    std::printf("\n  second import ahead of the first: best %.3f s = %.2f times the first (target 1.25)\n",
                best.second.total(), best.second.total() / best.first.total());
    std::printf("  closing the window of %d rows: slowest %.3f s (target 0.1)\n", 2 * calls, worstClose);
    std::printf("  memory per row (first run): retained %.0f bytes, peak %.0f bytes (targets 200 and 250;"
                " the line %.0f)\n",
                firstRun.retained, firstRun.peak, double(fileBytes) / calls);

    if (calls >= 1000000 || qEnvironmentVariableIsSet("QF_BENCH_PARTS"))
        parts(path, calls);
    QFile::remove(path);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A settings store of its own: the rules are set here, the user's stay untouched.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    InitApplication(app);
    if (!storeRulesOn(settings.path())) {
        std::printf("cannot write the settings\n");
        return 1;
    }

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {100000, 1000000};

    QTemporaryDir dir;
    const QString wc = QStandardPaths::findExecutable(QStringLiteral("wc"));
    std::printf("import of generated call lists into the period window, rules on, offscreen%s\n",
                wc.isEmpty() ? " (no wc on this system)" : "");
    for (int calls : sizes) {
        if (!benchSize(calls, dir, wc))
            return 1;
    }
    return 0;
}
