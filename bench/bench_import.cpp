// The import of a large call list as a user meets it: every measured import
// runs in a fresh process of its own (this program started again in a child
// mode), timed from outside, from the start of the process to its end: start,
// main window, QuickImport through the menu with the file dialog answered by its
// test responder, the first paint of the list, Programm beenden. Offscreen
// platform, the ignore rules on as the settings have them by default (a list
// of prefixes added), the settings file written before the program starts.
//
//   bench_import [calls ...]          (default 100000 1000000 2000000)
//   bench_import --write free|counted <calls> <file>   (only write a call list)
//   bench_import --child whole <file> <calls> <report>  (one import, as measured)
//
//   QF_BENCH_IDLE=<s>   pause before each cold run (default 3; 0 in the smoke test)
//   QF_BENCH_COLD=<n>   cold runs of each list (default 3; the median is weighed)
//   QF_BENCH_WARM=<n>   back-to-back runs after the cold ones (default 3)
//   QF_BENCH_PARTS=1    also the steps of the import one by one (warm, in-process)
//   QF_BENCH_LARGE=<n>  calls of the list just under 1 GiB (default 9400000 without
//                       sizes on the command line, else none; 0: none)
//   QF_BENCH_X11=0      no Xvfb of its own (default: one, where Xvfb and libX11 are)
//
// For each size and each of two call lists: the cold run first (the first
// process to import the file, after the pause); wc -l, cat > /dev/null and awk
// (mawk, else gawk) summing the same file by the same rules (best of nine, nine
// and three); two more cold runs (the median of the three is weighed against
// the targets); the warm runs (best of them, labelled so); then in fresh
// processes: memory (resident and peak from the process's own /proc, per row of
// the import), a second import of the same file ahead of the first with both
// timed inside the process (as many such processes as cold runs, the median
// ratio weighed), and closing the window of all rows. The same file named on
// the command line, cold; at 1,000,000 calls the same cold run on two of the
// machine's cores; on an Xvfb of its own, the start until the full list
// is seen on the screen (bench/README.md, "The limit"). The bare Qt main
// window and the program without an import are timed the same way. The last
// line is one summary of the figures that have targets, each the worse of the
// two lists.
//
// The two call lists:
// - "free": nearly every row grey. Two months of calls (October and November),
//   the period from the first call, so November falls outside it; once the
//   counted calls of October have summed 16,000 minutes, every further October
//   call is free of units. The rules leave such lines early.
// - "counted": about nine in ten calls count, every date inside the period, the
//   rest internal calls, listed prefixes and free calls. The program sums the
//   counted minutes as a 16-bit number and a larger sum fails the import (the
//   second import sums both copies), so a list this long cannot hold calls of
//   real length throughout: about a thousand calls of real length, spread over
//   the list, spend 16,000 minutes, and the other counted calls last under a
//   second ("00:00,37", one unit), which count 0 minutes. Every counted line
//   still runs every rule to its end and has its duration read by the totals.

#include "benchdisplay.h"
#include "benchmemory.h"
#include "tests/support/person.h"

#include "app/application.h"
#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/fileimport.h"
#include "import/rowjudgement.h"
#include "period/frmDaten.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// --- The generators ----------------------------------------------------------------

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

enum Kind { Internal, Directory, Premium, International, Mobile, Landline };

QByteArray phoneNumber(Random &r, Kind kind)
{
    static const char *const areas[] = {"30", "40", "89", "221", "211", "69", "711", "341", "351", "4101", "6151",
                                        "30", "30", "30"};
    static const char *const mobiles[] = {"151", "152", "157", "159", "160", "162", "170", "171", "172",
                                          "173", "174", "175", "176", "177", "178", "179"};
    static const char *const countries[] = {"43", "41", "33", "39", "90", "1", "44", "48"};
    QByteArray n;
    switch (kind) {
    case Internal:
        return "22";
    case Directory:
        return "11833";
    case Premium:
        n = r.pick(kPrefixes);
        if (n == "11833")
            n = "0190";
        digits(n, r, 6 + r.below(2));
        return n;
    case International:
        n = "00";
        n += r.pick(countries);
        digits(n, r, 8 + r.below(3));
        return n;
    case Mobile:
        n = "0";
        n += r.pick(mobiles);
        digits(n, r, 7 + r.below(2));
        return n;
    case Landline:
        break;
    }
    n = "0";
    n += r.pick(areas);
    n += char('2' + r.below(8));
    digits(n, r, 4 + r.below(4));
    return n;
}

void put(char *line, int start, const char *text, int length, bool right = false)
{
    const int n = int(std::strlen(text));
    std::memcpy(line + start - 1 + (right ? length - n : 0), text, size_t(n));
}

struct Call
{
    int second = 0; // of the day
    QDate date;
    QByteArray number;
    int units = 0;
    int minutes = 0, seconds = 0, hundredths = 0;
};

void appendLine(QByteArray &out, int entry, const Call &c)
{
    char line[114];
    char field[40];
    std::memset(line, ' ', 112);
    std::snprintf(field, sizeof field, "%d", entry);
    put(line, 1, field, 11, true);
    put(line, 13, c.number.constData(), 30);
    std::snprintf(field, sizeof field, "%02d.%02d.%02d", c.date.day(), c.date.month(), c.date.year() % 100);
    put(line, 45, field, 8);
    std::snprintf(field, sizeof field, "%02d:%02d:%02d", c.second / 3600, c.second / 60 % 60, c.second % 60);
    put(line, 59, field, 8);
    std::snprintf(field, sizeof field, "%d", c.units);
    put(line, 76, field, 5, true);
    std::snprintf(field, sizeof field, "%02d:%02d,%02d", c.minutes, c.seconds, c.hundredths);
    put(line, 84, field, 16);
    const int cents = c.units * 62 / 10;
    std::snprintf(field, sizeof field, "%d,%02d \x80", cents / 100, cents % 100);
    put(line, 105, field, 8, true);
    line[112] = '\r';
    line[113] = '\n';
    out.append(line, 114);
}

QByteArray header(qsizetype calls)
{
    QByteArray out;
    out.reserve(calls * 114 + 400);
    out += "PhoneMaster Gespr\xe4" "chsliste \x96 Anschluss 030 23125000          Export vom 01.12.04 08:30\r\n";
    out += "Nr.         Rufnummer                       Datum         Uhrzeit          Einh.   Dauer"
           "                Kosten\r\n";
    out += QByteArray(112, '-') + "\r\n";
    return out;
}

// A length of call as people talk: half under five minutes, a few up to 99.
void realDuration(Random &r, Call &c)
{
    const int m = r.below(1000);
    c.minutes = m < 500 ? r.below(5) : m < 850 ? r.below(20) : r.below(100);
    c.seconds = r.below(60);
    c.hundredths = r.below(100);
}

int countedMinutes(const Call &c) { return c.minutes + (c.seconds > 0 ? 1 : 0); }

// Calls spread evenly over the days from first, in time order.
void placeCall(Call &c, int i, int calls, const QDate &first, int days)
{
    const qint64 pos = qint64(i) * days;
    c.date = first.addDays(pos / calls);
    c.second = 7 * 3600 + int((pos % calls) * (16 * 3600) / calls);
}

// Kept below half the 16-bit range, so that a second import of the same file
// into the same window still sums without failing.
constexpr int kMinuteBudget = 16000;

QByteArray makeFreeList(int calls, quint64 seed)
{
    QByteArray out = header(calls);
    Random r(seed);
    const QDate first(2004, 10, 1);
    int budget = kMinuteBudget;
    for (int i = 0; i < calls; ++i) {
        Call c;
        placeCall(c, i, calls, first, 61);
        const int k = r.below(100);
        const Kind kind = k < 4    ? Internal
                          : k < 6  ? Directory
                          : k < 9  ? Premium
                          : k < 13 ? International
                          : k < 38 ? Mobile
                                   : Landline;
        c.number = phoneNumber(r, kind);
        realDuration(r, c);
        c.units = kind == Internal ? 0 : 1 + (c.minutes * 60 + c.seconds) / 90;
        if (kind != Internal && r.below(50) == 0)
            c.units = 0; // a free call
        const bool listed = kind == Directory || kind == Premium;
        if (!listed && c.number.size() > 3 && c.units > 0 && c.date.month() == 10) {
            if (countedMinutes(c) > budget)
                c.units = 0;
            else
                budget -= countedMinutes(c);
        }
        appendLine(out, i + 1, c);
    }
    return out;
}

QByteArray makeCountedList(int calls, quint64 seed)
{
    QByteArray out = header(calls);
    Random r(seed);
    const QDate first(2004, 10, 1);
    // About a thousand counted calls of real length (some 13 minutes each), the
    // rest of the counted calls under a second.
    const double realShare = std::min(1.0, 1000.0 / (0.9 * calls));
    const quint32 realBelow = quint32(realShare * 4294967295.0);
    int budget = kMinuteBudget;
    for (int i = 0; i < calls; ++i) {
        Call c;
        placeCall(c, i, calls, first, 31);
        const int k = r.below(1000);
        const Kind kind = k < 40    ? Internal
                          : k < 50  ? Directory
                          : k < 70  ? Premium
                          : k < 120 ? International
                          : k < 400 ? Mobile
                                    : Landline;
        c.number = phoneNumber(r, kind);
        realDuration(r, c);
        c.units = kind == Internal ? 0 : 1 + (c.minutes * 60 + c.seconds) / 90;
        const bool free = kind != Internal && r.below(100) < 3;
        const bool listed = kind == Directory || kind == Premium;
        if (free) {
            c.units = 0;
        } else if (!listed && kind != Internal) {
            if (r.next() > realBelow || countedMinutes(c) > budget) {
                c.minutes = c.seconds = 0; // connected, charged a unit, under a second
                c.hundredths = 1 + r.below(99);
                c.units = 1;
            }
            budget -= countedMinutes(c);
        }
        appendLine(out, i + 1, c);
    }
    return out;
}

QByteArray makeList(const QByteArray &kind, int calls)
{
    return kind == "counted" ? makeCountedList(calls, quint64(calls) + 7) : makeFreeList(calls, quint64(calls));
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

// The same sum by awk, judging every line by the program's rules and written to
// be quick: three header lines, the calls up to the first empty line. Every
// line's units must be a 16-bit number and its date a date (day.month.year,
// two or four digits of year), or the sum fails as the import does; a date is
// read once for the lines of one day, as the program reads it. Ignored are zero
// units, a date outside the period from the first call (to the day before the
// same day a month on), numbers of at most three characters and numbers with a
// listed prefix; a counted call's duration must hold at least five characters,
// its seconds (the fifth- and fourth-last) and its minutes (the first two, or
// all its leading digits from three on, none with an S) numbers, and the call
// adds its started minutes; the sum must stay a 16-bit number. The fields stand
// as the device writes them (numbers and durations left-aligned, no blank
// inside), so a field's length is where its first blank is.
const char kAwkProgram[] = R"AWK(
function mdays(y, m) {
    if (m == 2) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28
    return m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31
}
function bad() { failed = "bad"; exit }
BEGIN { if (PREFIXES != "") { listed = "^(" PREFIXES ")"; gsub(/ /, "|", listed) } sum = 0 }
NR <= 3 { next }
$0 == "" || $0 == "\r" { exit }
{
    units = substr($0, 76, 5)
    if (units !~ /^ *[-+]?[0-9]+ *$/) bad()
    units += 0
    if (units > 32767 || units < -32768) bad()
    date = substr($0, 45, 8)
    if (date != last) {
        last = date
        if (date !~ /^ *[0-9][0-9]?\.[0-9][0-9]?\.([0-9][0-9]|[0-9][0-9][0-9][0-9]) *$/) bad()
        split(date, part, ".")
        d = part[1] + 0; m = part[2] + 0; y = part[3] + 0
        if (y < 100) y += y > 44 ? 1900 : 2000
        if (m < 1 || m > 12 || d < 1 || d > mdays(y, m)) bad()
        k = y * 10000 + m * 100 + d
        if (NR == 4) {
            von = k
            if (++m > 12) { m = 1; y++ }
            if (d > mdays(y, m)) d = mdays(y, m)
            if (--d == 0) { if (--m == 0) { m = 12; y-- } d = mdays(y, m) }
            bis = y * 10000 + m * 100 + d
        }
        outside = k < von || k > bis
    }
    if (units == 0 || outside) next
    phone = substr($0, 13, 30)
    n = index(phone, " ") - 1
    if (n >= 0 && n <= 3) next
    if (listed != "" && phone ~ listed) next
    dur = substr($0, 84, 16)
    n = index(dur, " ") - 1
    if (n < 0) n = 16
    if (n < 5) bad()
    sec = substr(dur, n - 4, 2)
    if (sec !~ /^ *[-+]?[0-9]+ *$/) bad()
    mt = substr(dur, 1, 4)
    if (index(mt, "S")) min = 0
    else {
        c = substr(dur, 3, 1)
        if (c >= "0" && c <= "9") min = mt + 0
        else {
            mt = substr(dur, 1, 2)
            if (mt !~ /^ *[-+]?[0-9]+ *$/) bad()
            min = mt + 0
        }
    }
    if (sec + 0 > 0) min++
    sum += min
    if (sum > 32767 || sum < -32768) { failed = "overflow"; exit }
}
END { print failed != "" ? failed : sum }
)AWK";

// --- The child: one program process ---------------------------------------------------

// Screen rectangles, one "name x y w h" a line, written whole or not at all.
void writeRects(const QByteArray &path, const std::vector<std::pair<QByteArray, QRect>> &rects)
{
    QByteArray text;
    for (const auto &[name, r] : rects) {
        text += name + ' ' + QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' '
                + QByteArray::number(r.width()) + ' ' + QByteArray::number(r.height()) + '\n';
    }
    QFile f(QString::fromLocal8Bit(path + ".part"));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return;
    f.close();
    QFile::remove(QString::fromLocal8Bit(path));
    f.rename(QString::fromLocal8Bit(path));
}

std::vector<QRect> readRects(const QByteArray &path)
{
    std::vector<QRect> out;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> v = line.split(' ');
        if (v.size() == 5)
            out.emplace_back(v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt());
    }
    return out;
}

// The figures a child hands back: one "key=value" a line, written after its
// main window is gone, just before the process ends.
class Report
{
public:
    void set(const QByteArray &key, qint64 v) { m_values[key] = QByteArray::number(v); }
    void set(const QByteArray &key, double v) { m_values[key] = QByteArray::number(v, 'g', 12); }
    void set(const QByteArray &key, const QByteArray &v) { m_values[key] = v; }
    bool write(const char *path) const
    {
        FILE *f = std::fopen(path, "w");
        if (!f)
            return false;
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            std::fprintf(f, "%s=%s\n", it.key().constData(), it.value().constData());
        return std::fclose(f) == 0;
    }

private:
    QMap<QByteArray, QByteArray> m_values;
};

// Watches the paints: the first of the main window, and after a command the
// first of the list holding the rows expected. The moment taken is after that
// paint is done.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *window) : m_window(window) {}

    std::function<void()> onWindowPainted;
    std::function<void()> onListPainted; // after the list's paint, as well as ending a wait

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        if (!m_windowPainted) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->window() == m_window) {
                m_windowPainted = true;
                QTimer::singleShot(0, this, [this] {
                    if (onWindowPainted)
                        onWindowPainted();
                });
            }
        } else if (m_rows >= 0) {
            auto *list = o->parent() ? qobject_cast<ListView *>(o->parent()) : nullptr;
            if (list && o == list->viewport() && list->Count() == m_rows) {
                m_rows = -1;
                QTimer::singleShot(0, this, [this] {
                    m_paintedAt = nowNs();
                    if (m_loop)
                        m_loop->quit();
                    if (onListPainted)
                        onListPainted();
                });
            }
        }
        return false;
    }

    // From now on, the first paint of a list with this many rows counts.
    void expect(int rows)
    {
        m_rows = rows;
        m_paintedAt = 0;
    }

    // Runs the events until that paint is done; 0 when none came in the time.
    qint64 waitForPaint(int timeoutMs = 60000)
    {
        if (m_paintedAt == 0) {
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        m_rows = -1;
        return m_paintedAt;
    }

private:
    QWidget *m_window;
    bool m_windowPainted = false;
    int m_rows = -1;
    qint64 m_paintedAt = 0;
    QEventLoop *m_loop = nullptr;
};

int greyRows(ListView *list)
{
    const QColor grey = QBColor(7);
    int n = 0;
    for (int i = 1; i <= list->Count(); ++i)
        n += list->ForeColor(i) == grey ? 1 : 0;
    return n;
}

// The steps of an import one after another, each measured with those before it
// and printed as what it adds: where the time goes. Warm, in one process.
void parts(frmMain &main, const QString &path, int calls)
{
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
                batch.SetRowContext(MakeRowJudgement(main.IgnorierenOptions()));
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
                        batch.SetRowTag(row, rules);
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
    std::printf("    where the time goes (warm, in one process; each step measured with those before it,"
                " best of two):\n");
    for (int upto = Read; upto < Steps; ++upto) {
        const double added = best[upto] - (upto > Read ? best[upto - 1] : 0.0);
        std::printf("      %-22s %.3f s  %4.0f ns a row\n", names[upto], added, added * 1e9 / calls);
    }
    std::fflush(stdout);
}

// bench_import --child <mode> <file> <calls> <report>
//   whole    one QuickImport, then Programm beenden
//   memory   the same, with the memory figures around the import and the window closed after it
//   second   QuickImport, a second import of the same file ahead of it, the window closed
//   cli      the file given as on the program's command line, then Programm beenden
//   x11      QuickImport, then the process stays until it is ended (its list seen on the screen)
//   x11ref   the same, writing where the list and its sum are on the screen to <report>.rects
//   startup  the program's main window only
//   (the bare Qt main window is bare_window, a program of its own)
//   parts    the steps of the import, printed
int runChild(int argc, char **argv)
{
    if (argc < 6)
        return 64;
    const QByteArray mode = argv[2];
    const QString file = QString::fromLocal8Bit(argv[3]);
    const int calls = atoi(argv[4]);
    const char *reportPath = argv[5];
    Report report;
    int rc = 0;

    QApplication app(argc, argv);
    InitApplication(app);
    // A run imports the file once, or twice; each import asks for it once.
    QfTest::Person person;
    person.files = {file, file};
    person.install();
    {
        frmMain main;
        PaintWatch watch(&main);
        auto failed = [&](const char *what) {
            report.set("failed", QByteArray(what));
            report.set("failures", qint64(person.failures()));
            report.set("questions", qint64(QfTest::Questions(person)));
            rc = 3;
            main.mnuExit->trigger();
        };
        // A menu command with its figures; false when it failed.
        auto command = [&](QAction *action, const char *name, int rows) {
            const QByteArray key(name);
            watch.expect(rows);
            report.set(key + "_start", nowNs());
            action->trigger();
            report.set(key + "_run", nowNs());
            if (person.failures() || QfTest::Questions(person) || !main.DatenExists()
                || main.Daten()->lvwGespr->Count() != rows) {
                failed(name);
                return false;
            }
            const qint64 painted = watch.waitForPaint();
            if (painted == 0)
                report.set(key + "_nopaint", qint64(1));
            report.set(key + "_painted", painted ? painted : nowNs());
            return true;
        };
        auto closeWindow = [&](const char *name) {
            const qint64 t = nowNs();
            main.CloseDaten();
            settle();
            report.set(name, (nowNs() - t) / 1e9);
        };
        watch.onWindowPainted = [&] {
            report.set("main_painted", nowNs());
            if (mode == "cli")
                return;
            if (mode == "memory") {
                settle();
                BenchMemory::GiveBackFreedMemory();
                report.set("rss_before_kb", BenchMemory::StatusKb("VmRSS"));
                BenchMemory::ResetPeak();
            }
            if (mode == "parts") {
                parts(main, file, calls);
            } else if (mode != "startup") {
                if (!command(main.mnuQuick, "first", calls))
                    return;
                if (mode == "x11" || mode == "x11ref") {
                    if (mode == "x11ref") {
                        // Once the window has settled: where the list and its sum are on the screen.
                        QTimer::singleShot(300, &main, [&main, reportPath] {
                            frmDaten *daten = main.Daten();
                            QWidget *rows = daten->lvwGespr->viewport();
                            QWidget *sum = daten->lblSumme;
                            const QRect top(rows->mapToGlobal(QPoint(0, 0)),
                                            QSize(rows->width(), std::min(rows->height(), 240)));
                            const QRect label(sum->mapToGlobal(QPoint(0, 0)), sum->size());
                            writeRects(QByteArray(reportPath) + ".rects", {{"sum", label}, {"list", top}});
                        });
                    }
                    // Its own moment of the paint, to weigh the moment seen from outside against.
                    report.write(reportPath);
                    return; // stays: the benchmark sees the list on the screen and ends the process
                }
                if (mode == "memory") {
                    BenchMemory::GiveBackFreedMemory();
                    report.set("rss_after_kb", BenchMemory::StatusKb("VmRSS"));
                    report.set("hwm_kb", BenchMemory::StatusKb("VmHWM"));
                    report.set("grey", qint64(greyRows(main.Daten()->lvwGespr)));
                    report.set("sum", main.Daten()->lblSumme->text().toUtf8().replace(' ', '_'));
                    closeWindow("close_s");
                    BenchMemory::GiveBackFreedMemory();
                    report.set("rss_closed_kb", BenchMemory::StatusKb("VmRSS"));
                }
                if (mode == "second") {
                    if (!command(main.mnuImportTxt, "second", 2 * calls))
                        return;
                    closeWindow("close_s");
                }
            }
            report.set("exit", nowNs());
            main.mnuExit->trigger();
        };
        app.installEventFilter(&watch);
        main.showMaximized();
        if (mode == "cli") {
            // As the program's own start takes a file named on its command line.
            watch.expect(calls);
            watch.onListPainted = [&] {
                report.set("first_painted", nowNs());
                if (person.failures() || QfTest::Questions(person) || !main.DatenExists()
                    || main.Daten()->lvwGespr->Count() != calls) {
                    failed("first");
                    return;
                }
                report.set("exit", nowNs());
                main.mnuExit->trigger();
            };
            const QStringList paths = CommandLinePaths(QStringList{QCoreApplication::applicationFilePath(), file});
            QTimer::singleShot(0, &main, [&, paths] {
                report.set("first_start", nowNs());
                main.ImportFiles(paths);
                report.set("first_run", nowNs());
                if (person.failures() || QfTest::Questions(person))
                    failed("first");
            });
            // A failure that shows no list would leave the process waiting.
            QTimer::singleShot(600000, &main, [&] { failed("first: no list painted"); });
        }
        const int exitCode = app.exec();
        ListView::LeaveRowsAtProgramEnd(); // as the program's main does
        if (rc == 0)
            rc = exitCode;
        app.removeEventFilter(&watch);
    }
    report.set("gone", nowNs());
    report.write(reportPath);
    return rc;
}

// --- The parent: processes started and timed -------------------------------------------

struct Process
{
    bool ok = false;       // started and ended with 0
    int exitCode = -1;
    qint64 start = 0, end = 0;
    qint64 maxRssKb = 0;   // of the child, from the kernel
    QMap<QByteArray, QByteArray> report;

    double seconds() const { return (end - start) / 1e9; }
    double at(const char *key) const { return (report.value(key).toLongLong() - start) / 1e9; }
    double between(const char *from, const char *to) const
    {
        return (report.value(to).toLongLong() - report.value(from).toLongLong()) / 1e9;
    }
    double number(const char *key) const { return report.value(key).toDouble(); }
    bool has(const char *key) const { return report.contains(key); }
};

// Starts the program with its arguments (argv[0] a path) and waits for its end;
// its standard output and error go to the files given.
Process run(const QList<QByteArray> &argv, const QByteArray &stdoutPath, const std::vector<QByteArray> &env,
            const QByteArray &reportPath = QByteArray(), const QByteArray &stderrPath = QByteArray())
{
    Process p;
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const QByteArray &e : env)
        envp.push_back(const_cast<char *>(e.constData()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdoutPath.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!stderrPath.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!reportPath.isEmpty())
        ::unlink(reportPath.constData());
    pid_t pid = 0;
    p.start = nowNs();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return p;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    p.end = nowNs();
    p.maxRssKb = usage.ru_maxrss;
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    p.ok = p.exitCode == 0;
    if (!reportPath.isEmpty()) {
        QFile f(QString::fromLocal8Bit(reportPath));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    p.report.insert(line.left(eq), line.mid(eq + 1));
            }
        }
    }
    return p;
}

QByteArray readTrimmed(const QByteArray &path);

// A process started and left running; ended by endProcess.
struct Spawned
{
    pid_t pid = 0;
    qint64 start = 0;
};

Spawned spawnProcess(const QList<QByteArray> &argv, const std::vector<QByteArray> &env, const QByteArray &stdoutPath,
                     const QByteArray &stderrPath)
{
    Spawned s;
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const QByteArray &e : env)
        envp.push_back(const_cast<char *>(e.constData()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    s.start = nowNs();
    if (posix_spawn(&s.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        s.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

// Whether the process has ended by itself; it is then reaped.
bool hasEnded(Spawned &s)
{
    int status = 0;
    if (s.pid > 0 && ::waitpid(s.pid, &status, WNOHANG) == s.pid)
        s.pid = 0;
    return s.pid == 0;
}

void endProcess(Spawned &s)
{
    if (s.pid > 0) {
        ::kill(s.pid, SIGTERM);
        int status = 0;
        ::waitpid(s.pid, &status, 0);
    }
    s.pid = 0;
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts[0] + ' ' + parts[1] + ' ' + parts[2] : QByteArray("unknown");
}

struct Bench
{
    QByteArray self;
    std::vector<QByteArray> env;
    QTemporaryDir dir;
    QByteArray reportPath;
    double idle = 3;
    int cold = 3;
    int warm = 3;
    int large = 0; // calls of the list just under the limit; 0 for none
    QByteArray wc, cat, awk, awkName, awkFile;
    bool anyFailed = false;

    QByteArray path(const QString &name) const { return dir.filePath(name).toLocal8Bit(); }

    // The X display of the benchmark's own, when one could be started: its
    // environment, the program itself (the file on its command line) and the
    // screen read back.
    std::vector<QByteArray> envX11;
    QByteArray program;
    BenchDisplay::Xvfb xvfb; // ends after the screen's connection to it
#ifdef QF_BENCH_X11
    std::unique_ptr<BenchDisplay::Screen> screen;

    // Started, and watched from outside until the screen shows the regions as
    // they must look: the seconds from the start, 0 when they never did.
    // Given lag, it gets the seconds from the child's own paint of the list (in
    // its report) to the moment seen, when the child wrote one.
    double untilShown(const QList<QByteArray> &argv, const std::vector<BenchDisplay::Region> &want,
                      double *lag = nullptr, double timeout = 60)
    {
        ::unlink(reportPath.constData());
        Spawned s = spawnProcess(argv, envX11, "/dev/null", path(QStringLiteral("x11.err")));
        double seen = 0;
        while (s.pid > 0 && nowNs() - s.start < qint64(timeout * 1e9)) {
            if (BenchDisplay::Shows(*screen, want)) {
                seen = (nowNs() - s.start) / 1e9;
                break;
            }
            if (hasEnded(s))
                break;
            ::usleep(500);
        }
        // The child's report, written just after its own paint, may still be on its way.
        for (int i = 0; lag && seen > 0 && i < 1000 && !readTrimmed(reportPath).contains("main_painted="); ++i)
            ::usleep(1000);
        endProcess(s);
        if (seen == 0)
            std::printf("    NOT SEEN ON THE SCREEN: %s\n", argv.value(2, argv.first()).constData());
        if (lag && seen > 0) {
            QFile f(QString::fromLocal8Bit(reportPath));
            for (const QByteArray &line : f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>()) {
                if (line.startsWith("first_painted="))
                    *lag = (s.start + qint64(seen * 1e9) - line.mid(14).toLongLong()) / 1e9;
            }
        }
        return seen;
    }

    // Started once, untimed, until it has written where its parts are on the
    // screen: those parts as the screen shows them then. Empty when it did not.
    std::vector<BenchDisplay::Region> reference(const QList<QByteArray> &argv, const QByteArray &rects, int count)
    {
        ::unlink(rects.constData());
        Spawned s = spawnProcess(argv, envX11, "/dev/null", path(QStringLiteral("x11.err")));
        std::vector<QRect> where;
        while (s.pid > 0 && nowNs() - s.start < qint64(120e9)) {
            where = readRects(rects);
            if (int(where.size()) == count || hasEnded(s))
                break;
            ::usleep(5000);
        }
        std::vector<BenchDisplay::Region> want;
        if (int(where.size()) == count) {
            ::usleep(200000);
            want = BenchDisplay::Capture(*screen, where);
            // A screen that still changes would never be matched.
            ::usleep(300000);
            if (!BenchDisplay::Shows(*screen, want))
                want.clear();
        }
        endProcess(s);
        if (want.empty())
            std::printf("    NO STEADY PICTURE ON THE SCREEN: %s\n", argv.value(2, argv.first()).constData());
        return want;
    }
#endif

    void pause() const
    {
        if (idle > 0)
            QThread::usleep((unsigned long)(idle * 1e6));
    }

    // The bare Qt main window, a program of its own beside this one.
    QByteArray bareWindow;
    Process bare()
    {
        const QByteArray errors = path(QStringLiteral("bare.err"));
        Process p = run({bareWindow, reportPath}, path(QStringLiteral("bare.out")), env, reportPath, errors);
        if (!p.ok) {
            anyFailed = true;
            std::printf("    THE BARE WINDOW'S RUN FAILED (exit %d)\n", p.exitCode);
        }
        return p;
    }

    Process child(const char *mode, const QByteArray &file, int calls)
    {
        // The platform's notes on stderr are kept aside and shown when the run fails.
        const QByteArray errors = path(QStringLiteral("child.err"));
        Process p = run({self, "--child", mode, file, QByteArray::number(calls), reportPath}, QByteArray(), env,
                        reportPath, errors);
        if (!p.ok) {
            anyFailed = true;
            std::printf("    THE %s RUN FAILED (exit %d; %s)\n", mode, p.exitCode,
                        p.report.value("failed", "no report").constData());
            QFile f(QString::fromLocal8Bit(errors));
            if (f.open(QIODevice::ReadOnly))
                std::printf("%s\n", f.readAll().constData());
        }
        return p;
    }

    // Best of some runs, from the start of the tool to its end.
    std::optional<Process> tool(const QList<QByteArray> &argv, const QByteArray &out, int runs)
    {
        std::optional<Process> best;
        for (int i = 0; i < runs; ++i) {
            Process p = run(argv, out, env);
            if (!p.ok)
                return std::nullopt;
            if (!best || p.seconds() < best->seconds())
                best = p;
        }
        return best;
    }
};

QByteArray readTrimmed(const QByteArray &path)
{
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// What one list of one size gave.
struct Case
{
    QByteArray kind;
    int calls = 0;
    bool ok = false;
    double cold = 0, warmBest = 0;
    double coldImport = 0; // menu command to the list painted, inside the cold process
    double wc = 0, cat = 0, awk = 0;
    double retained = 0, peak = 0;
    double first = 0, second = 0, close = 0, closeDouble = 0;
    double limit = 0;             // cold whole process / (bare window's whole process + wc -l)
    double cli = 0;               // the command line's cold whole process, median
    double cliPeak = 0, menuPeak = 0; // the process's peak over the program's start-up, bytes a row
    double x11 = 0, cliX11 = 0;   // on the X display: the start until the full list is on the screen, cold
    double limitX11 = 0, cliLimitX11 = 0;
    double twoCores = 0;          // the cold whole process on two cores of the machine, median
};

// What every case is weighed against: the bare window's cold whole process and
// the program's own peak without an import.
struct Baseline
{
    double bareCold = 0;
    qint64 startupPeakKb = 0;
    double bareX11 = 0; // the bare window's start until its first picture is on the screen, cold
};

// The processes started meanwhile run on the first `cores` processors this
// one may use (a user's smaller machine); none changed where it has no more.
class OnFewerCores
{
public:
    explicit OnFewerCores(int cores)
    {
        CPU_ZERO(&m_old);
        if (sched_getaffinity(0, sizeof m_old, &m_old) != 0 || CPU_COUNT(&m_old) <= cores)
            return;
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &m_old)) {
                CPU_SET(cpu, &few);
                ++taken;
            }
        }
        m_active = sched_setaffinity(0, sizeof few, &few) == 0;
    }
    ~OnFewerCores()
    {
        if (m_active)
            sched_setaffinity(0, sizeof m_old, &m_old);
    }
    OnFewerCores(const OnFewerCores &) = delete;
    OnFewerCores &operator=(const OnFewerCores &) = delete;
    bool active() const { return m_active; }

private:
    cpu_set_t m_old;
    bool m_active = false;
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The peak of whole processes over the program's own start-up, per row: the
// median process's.
double peakPerRow(const std::vector<Process> &runs, const Baseline &base, int calls)
{
    std::vector<double> kb;
    for (const Process &p : runs)
        kb.push_back(double(p.maxRssKb));
    return (medianOf(kb) - double(base.startupPeakKb)) * 1024.0 / calls;
}

const char *listName(const QByteArray &kind)
{
    return kind == "counted" ? "counted list (nine in ten calls count)" : "free list (nearly every row grey)";
}

Case benchCase(Bench &b, const QByteArray &kind, int calls, const Baseline &base)
{
    const double bareCold = base.bareCold;
    Case c;
    c.kind = kind;
    c.calls = calls;
    const QByteArray file = b.path(QStringLiteral("Gespraeche_%1_%2.TXT").arg(QString::fromLatin1(kind)).arg(calls));
    qint64 bytes = 0;
    {
        const QByteArray data = makeList(kind, calls);
        bytes = data.size();
        QFile f(QString::fromLocal8Bit(file));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
            std::printf("cannot write %s\n", file.constData());
            return c;
        }
    }
    BenchMemory::GiveBackFreedMemory();
    std::printf("\n%d calls, %s, %.1f MB\n", calls, listName(kind), bytes / 1e6);
    std::fflush(stdout);

    // The cold runs: each a fresh process after a pause, the first of them the
    // first process to read this file. The first is shown first; the figures
    // weighed against the targets are the median run's.
    auto describe = [&](const char *what, const Process &p) {
        const double import = p.between("first_start", "first_painted");
        std::printf("  %s %.3f s: start-up %.3f, import %.3f (run %.3f + first paint %.3f), then to the end %.3f;"
                    " %.0f ns a row (import), %.0f ns a row (whole); the process's peak %.0f MB%s\n",
                    what, p.seconds(), p.at("main_painted"), import, p.between("first_start", "first_run"),
                    p.between("first_run", "first_painted"), (p.end - p.report.value("first_painted").toLongLong()) / 1e9,
                    import * 1e9 / calls, p.seconds() * 1e9 / calls, p.maxRssKb / 1024.0,
                    p.has("first_nopaint") ? " (NO PAINT OF THE LIST SEEN)" : "");
    };
    std::vector<Process> colds;
    b.pause();
    colds.push_back(b.child("whole", file, calls));
    if (!colds.back().ok)
        return c;
    std::printf("  cold, each a fresh process after %g s idle:\n", b.idle);
    describe("first import", colds.back());
    std::fflush(stdout);

    // The yardsticks on the same file.
    if (!b.wc.isEmpty()) {
        if (auto p = b.tool({b.wc, "-l", file}, b.path(QStringLiteral("wc.out")), 9)) {
            c.wc = p->seconds();
            std::printf("  wc -l %.4f s (%s lines)", c.wc, readTrimmed(b.path(QStringLiteral("wc.out"))).split(' ').first().constData());
        }
    }
    if (!b.cat.isEmpty()) {
        if (auto p = b.tool({b.cat, file}, "/dev/null", 9)) {
            c.cat = p->seconds();
            std::printf(", cat > /dev/null %.4f s", c.cat);
        }
    }
    QByteArray awkSum;
    if (!b.awk.isEmpty()) {
        QByteArray prefixes;
        for (const char *p : kPrefixes)
            prefixes += QByteArray(prefixes.isEmpty() ? "" : " ") + p;
        if (auto p = b.tool({b.awk, "-v", "PREFIXES=" + prefixes, "-f", b.awkFile, file},
                            b.path(QStringLiteral("awk.out")), 3)) {
            c.awk = p->seconds();
            awkSum = readTrimmed(b.path(QStringLiteral("awk.out")));
            std::printf(", %s sum %.4f s", b.awkName.constData(), c.awk);
        }
    }
    std::printf(" (best of 9, 9 and 3)\n");

    for (int i = 1; i < b.cold; ++i) {
        b.pause();
        colds.push_back(b.child("whole", file, calls));
        if (!colds.back().ok)
            return c;
        describe(i == 1 ? "again    " : "and again", colds.back());
    }
    std::vector<Process> sorted = colds;
    std::sort(sorted.begin(), sorted.end(),
              [](const Process &x, const Process &y) { return x.seconds() < y.seconds(); });
    const Process &median = sorted[sorted.size() / 2];
    c.cold = median.seconds();
    c.coldImport = median.between("first_start", "first_painted");
    std::printf("  cold whole process, median of %d: %.3f s =", int(colds.size()), c.cold);
    if (c.wc > 0)
        std::printf(" %.1f x wc -l,", c.cold / c.wc);
    if (c.cat > 0)
        std::printf(" %.1f x cat,", c.cold / c.cat);
    if (c.awk > 0)
        std::printf(" %.2f x %s,", c.cold / c.awk, b.awkName.constData());
    std::printf(" %.2f x the bare window's whole process (cold)\n", bareCold > 0 ? c.cold / bareCold : 0.0);
    if (c.wc > 0 && bareCold > 0) {
        c.limit = c.cold / (bareCold + c.wc);
        std::printf("  against the limit (the bare window's whole process %.3f s + wc -l %.4f s = %.3f s): %.2f x\n",
                    bareCold, c.wc, bareCold + c.wc, c.limit);
    }
    c.menuPeak = peakPerRow(colds, base, calls);
    std::fflush(stdout);

    // The same file named on the command line, as the program's start takes it:
    // cold, each a fresh process after the pause.
    std::vector<Process> clis;
    std::vector<double> cliSeconds;
    for (int i = 0; i < b.cold; ++i) {
        b.pause();
        clis.push_back(b.child("cli", file, calls));
        if (!clis.back().ok)
            return c;
        cliSeconds.push_back(clis.back().seconds());
    }
    c.cli = medianOf(cliSeconds);
    c.cliPeak = peakPerRow(clis, base, calls);
    std::printf("  on the command line, cold, median of %d: %.3f s = %.2f x the menu's; the process's peak over the"
                " program's start-up %.0f bytes a row (the menu's %.0f)\n",
                int(clis.size()), c.cli, c.cli / c.cold, c.cliPeak, c.menuPeak);
    std::fflush(stdout);

    // The same import on two cores, as a small machine has: cold, each a fresh
    // process after the pause, the reading's threads as many as the cores.
    if (calls == 1000000) {
        std::vector<double> few;
        for (int i = 0; i < b.cold; ++i) {
            b.pause();
            const OnFewerCores two(2);
            if (!two.active())
                break;
            const Process p = b.child("whole", file, calls);
            if (!p.ok)
                break;
            few.push_back(p.seconds());
        }
        if (int(few.size()) == b.cold) {
            c.twoCores = medianOf(few);
            std::printf("  on two cores, cold, median of %d: %.3f s = %.2f x on every core\n", b.cold, c.twoCores,
                        c.twoCores / c.cold);
        }
    }

#ifdef QF_BENCH_X11
    // On the X display, seen from outside: the start until the list's first
    // rows and its sum are on the screen as a settled run showed them.
    if (b.screen && base.bareX11 > 0) {
        const QByteArray rects = b.reportPath + ".rects";
        const auto want = b.reference({b.self, "--child", "x11ref", file, QByteArray::number(calls), b.reportPath},
                                      rects, 2);
        std::vector<double> lags;
        auto coldMedian = [&](const QList<QByteArray> &argv) {
            std::vector<double> v;
            for (int i = 0; i < b.cold; ++i) {
                b.pause();
                double lag = -1;
                const double t = b.untilShown(argv, want, &lag);
                if (t <= 0)
                    return 0.0;
                v.push_back(t);
                if (lag > -1)
                    lags.push_back(lag);
            }
            return medianOf(v);
        };
        if (!want.empty()) {
            c.x11 = coldMedian({b.self, "--child", "x11", file, QByteArray::number(calls), b.reportPath});
            // Seen before the program itself had painted it would mean a picture taken too early.
            if (!lags.empty()) {
                std::printf("  on the screen %.1f to %.1f ms after the program's own paint of the list\n",
                            *std::min_element(lags.begin(), lags.end()) * 1e3,
                            *std::max_element(lags.begin(), lags.end()) * 1e3);
            }
            if (!b.program.isEmpty())
                c.cliX11 = coldMedian({b.program, file});
        }
        if (c.x11 > 0 && c.wc > 0)
            c.limitX11 = c.x11 / (base.bareX11 + c.wc);
        if (c.cliX11 > 0 && c.wc > 0)
            c.cliLimitX11 = c.cliX11 / (base.bareX11 + c.wc);
        std::printf("  on an X display of its own (Xvfb), the full list seen on the screen, cold, median of %d:"
                    " through the menu %.3f s = %.2f x the limit (the bare window on the screen %.3f s + wc -l);"
                    " the program with the file on its command line %.3f s = %.2f x\n",
                    b.cold, c.x11, c.limitX11, base.bareX11, c.cliX11, c.cliLimitX11);
        std::fflush(stdout);
    }
#endif

    // Warm: back to back, best of them.
    double warmBest = 1e9, warmWorst = 0;
    for (int i = 0; i < b.warm; ++i) {
        const Process w = b.child("whole", file, calls);
        if (!w.ok)
            return c;
        warmBest = std::min(warmBest, w.seconds());
        warmWorst = std::max(warmWorst, w.seconds());
    }
    if (b.warm > 0) {
        c.warmBest = warmBest;
        std::printf("  warm, back to back: best of %d %.3f s (worst %.3f)", b.warm, warmBest, warmWorst);
        if (c.wc > 0)
            std::printf(" = %.1f x wc -l", warmBest / c.wc);
        std::printf("\n");
    }

    // Memory, in a fresh process.
    const Process mem = b.child("memory", file, calls);
    if (!mem.ok)
        return c;
    const double before = mem.number("rss_before_kb");
    c.retained = (mem.number("rss_after_kb") - before) * 1024.0 / calls;
    c.peak = (mem.number("hwm_kb") - before) * 1024.0 / calls;
    c.close = mem.number("close_s");
    const QByteArray sum = mem.report.value("sum").replace('_', ' ');
    std::printf("  memory (fresh process): retained %.0f bytes a row, peak %.0f bytes a row (the line %.0f);"
                " the process's peak %.0f MB\n",
                c.retained, c.peak, double(bytes) / calls, mem.maxRssKb / 1024.0);
    const bool same = !awkSum.isEmpty() && sum.split(' ').first() == awkSum;
    std::printf("  %s rows grey of %d, sum %s; %s's sum %s%s\n", mem.report.value("grey").constData(), calls,
                sum.constData(), b.awkName.constData(), awkSum.isEmpty() ? "none" : awkSum.constData(),
                awkSum.isEmpty() ? "" : same ? " (the same)" : " (DIFFERENT: the awk rules do not match)");
    std::printf("  closing the window of %d rows: %.3f s, leaving %.0f bytes a row resident\n", calls, c.close,
                (mem.number("rss_closed_kb") - before) * 1024.0 / calls);

    // A second import ahead of the first, each pair in a fresh process, as many
    // processes as cold runs: a single pair swings by a third. The pair of the
    // median ratio is weighed, the closing the median of the closings.
    struct Pair
    {
        double first, second, close;
        double ratio() const { return second / first; }
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < b.cold; ++i) {
        const Process two = b.child("second", file, calls);
        if (!two.ok)
            return c;
        pairs.push_back(Pair{two.between("first_start", "first_painted"), two.between("second_start", "second_painted"),
                             two.number("close_s")});
    }
    QByteArray ratios;
    for (const Pair &p : pairs)
        ratios += (ratios.isEmpty() ? "" : ", ") + QByteArray::number(p.ratio(), 'f', 2);
    std::vector<double> closes;
    for (const Pair &p : pairs)
        closes.push_back(p.close);
    std::sort(closes.begin(), closes.end());
    std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.ratio() < y.ratio(); });
    const Pair &pair = pairs[pairs.size() / 2];
    c.first = pair.first;
    c.second = pair.second;
    c.closeDouble = closes[closes.size() / 2];
    std::printf("  second import ahead of the first (menu command to the list painted), median of %d fresh processes:"
                " first %.3f s, second %.3f s = %.2f x the first (each: %s); closing the window of %d rows %.3f s"
                " (median)\n",
                int(pairs.size()), c.first, c.second, c.second / c.first, ratios.constData(), 2 * calls,
                c.closeDouble);

    if (qEnvironmentVariableIsSet("QF_BENCH_PARTS")) {
        std::fflush(stdout);
        run({b.self, "--child", "parts", file, QByteArray::number(calls), b.reportPath}, QByteArray(), b.env);
    }
    std::fflush(stdout);
    QFile::remove(QString::fromLocal8Bit(file));
    c.ok = true;
    return c;
}

// A list just under the program's limit of 1 GiB, the counted kind: the cold
// whole process (median of the cold runs), the import's time a row against the
// same list's at 1,000,000 calls, and the peak of a fresh process a row.
struct Large
{
    int calls = 0;
    bool ok = false;
    double cold = 0, import = 0, peak = 0, retained = 0;
};

Large largeCase(Bench &b, int calls)
{
    Large l;
    l.calls = calls;
    const QByteArray file = b.path(QStringLiteral("Gespraeche_counted_%1.TXT").arg(calls));
    qint64 bytes = 0;
    {
        const QByteArray data = makeList("counted", calls);
        bytes = data.size();
        QFile f(QString::fromLocal8Bit(file));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
            std::printf("cannot write %s\n", file.constData());
            return l;
        }
    }
    BenchMemory::GiveBackFreedMemory();
    std::printf("\n%d calls, %s, %.1f MB (%.4f GiB)\n", calls, listName("counted"), bytes / 1e6,
                bytes / 1073741824.0);
    std::vector<double> whole, import;
    for (int i = 0; i < b.cold; ++i) {
        b.pause();
        const Process p = b.child("whole", file, calls);
        if (!p.ok)
            return l;
        whole.push_back(p.seconds());
        import.push_back(p.between("first_start", "first_painted"));
        std::printf("  cold %.3f s: import %.3f s, %.0f ns a row; the process's peak %.0f MB\n", p.seconds(),
                    import.back(), import.back() * 1e9 / calls, p.maxRssKb / 1024.0);
        std::fflush(stdout);
    }
    l.cold = medianOf(whole);
    l.import = medianOf(import);
    const Process mem = b.child("memory", file, calls);
    QFile::remove(QString::fromLocal8Bit(file));
    if (!mem.ok)
        return l;
    const double before = mem.number("rss_before_kb");
    l.retained = (mem.number("rss_after_kb") - before) * 1024.0 / calls;
    l.peak = (mem.number("hwm_kb") - before) * 1024.0 / calls;
    std::printf("  memory (fresh process): retained %.0f bytes a row, peak %.0f bytes a row; the process's peak %.0f MB\n",
                l.retained, l.peak, mem.maxRssKb / 1024.0);
    l.ok = true;
    return l;
}

QByteArray figure(double v, int decimals)
{
    return std::isfinite(v) && v > 0 ? QByteArray::number(v, 'f', decimals) : QByteArray("na");
}

int runBench(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench b;
    if (!b.dir.isValid())
        return 1;
    b.self = QFile::encodeName(QCoreApplication::applicationFilePath());
    b.bareWindow = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window"));
    b.reportPath = b.path(QStringLiteral("report.txt"));
    b.idle = qEnvironmentVariableIsSet("QF_BENCH_IDLE") ? qEnvironmentVariable("QF_BENCH_IDLE").toDouble() : 3.0;
    b.warm = qEnvironmentVariableIsSet("QF_BENCH_WARM") ? qEnvironmentVariableIntValue("QF_BENCH_WARM") : 3;
    b.cold = qEnvironmentVariableIsSet("QF_BENCH_COLD") ? std::max(1, qEnvironmentVariableIntValue("QF_BENCH_COLD")) : 3;

    // A settings store of its own: the rules are set here, the user's stay untouched.
    const QString settings = b.dir.filePath(QStringLiteral("config"));
    if (!storeRulesOn(settings)) {
        std::printf("cannot write the settings\n");
        return 1;
    }
    bool platformSet = false, runtimeSet = false;
    for (char **e = environ; *e; ++e) {
        const QByteArray v(*e);
        if (v.startsWith("XDG_CONFIG_HOME="))
            continue;
        platformSet = platformSet || v.startsWith("QT_QPA_PLATFORM=");
        runtimeSet = runtimeSet || v.startsWith("XDG_RUNTIME_DIR=");
        b.env.push_back(v);
    }
    if (!platformSet)
        b.env.push_back("QT_QPA_PLATFORM=offscreen");
    b.env.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(settings));
    if (!runtimeSet) {
        // A desktop session has one; without it Qt warns at every start.
        const QString runtime = b.dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        b.env.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(runtime));
    }

    b.wc = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("wc")));
    b.cat = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("cat")));
    for (const char *name : {"mawk", "gawk"}) {
        b.awk = QFile::encodeName(QStandardPaths::findExecutable(QString::fromLatin1(name)));
        if (!b.awk.isEmpty()) {
            b.awkName = name;
            break;
        }
    }
    b.awkFile = b.path(QStringLiteral("sum.awk"));
    {
        QFile f(QString::fromLocal8Bit(b.awkFile));
        if (!f.open(QIODevice::WriteOnly) || f.write(kAwkProgram) < 0)
            return 1;
    }

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {100000, 1000000, 2000000};
    // 9,400,000 calls of 114 bytes stay just under the 1 GiB a list may have.
    b.large = qEnvironmentVariableIsSet("QF_BENCH_LARGE") ? qEnvironmentVariableIntValue("QF_BENCH_LARGE")
              : argc > 1                                  ? 0
                                                          : 9400000;

    std::printf("import of generated call lists, every run a fresh process timed from its start to its end\n"
                "(start, main window, QuickImport through the menu, first paint of the list, exit), offscreen,"
                " rules on\n");
    std::printf("machine: %d cores, load %s at the start; awk: %s\n", QThread::idealThreadCount(),
                loadAverage().constData(), b.awkName.isEmpty() ? "none" : b.awkName.constData());
    std::fflush(stdout);

    // Start-up alone: the bare Qt window and the program, cold (each after the
    // pause, median of five) and warm (back to back, median of five).
    std::printf("\nstart-up, the whole process (start, first paint, exit)\n");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> bare, prog, progPeak;
    for (int i = 0; i < 5; ++i) {
        b.pause();
        const Process pb = b.bare();
        b.pause();
        const Process pp = b.child("startup", "-", 0);
        if (!pb.ok || !pp.ok)
            return 1;
        bare.push_back(pb.seconds());
        prog.push_back(pp.seconds());
        progPeak.push_back(double(pp.maxRssKb));
    }
    const double bareCold = median(bare), progCold = median(prog);
    Baseline base;
    base.bareCold = bareCold;
    base.startupPeakKb = qint64(median(progPeak));

    // An X display of the benchmark's own.
    BenchDisplay::Xvfb &xvfb = b.xvfb;
    if (!qEnvironmentVariableIsSet("QF_BENCH_X11") || qEnvironmentVariableIntValue("QF_BENCH_X11") != 0) {
#ifdef QF_BENCH_X11
        if (xvfb.start()) {
            for (const QByteArray &e : b.env) {
                if (!e.startsWith("QT_QPA_PLATFORM=") && !e.startsWith("DISPLAY=") && !e.startsWith("WAYLAND_DISPLAY="))
                    b.envX11.push_back(e);
            }
            b.envX11.push_back("QT_QPA_PLATFORM=xcb");
            b.envX11.push_back("DISPLAY=" + xvfb.name());
            b.screen = std::make_unique<BenchDisplay::Screen>(xvfb.name());
            if (!b.screen->ok())
                b.screen.reset();
        }
        if (b.screen) {
            const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quotafon-total");
            if (QFileInfo(program).isExecutable())
                b.program = QFile::encodeName(QFileInfo(program).canonicalFilePath());
            const QByteArray ready = b.path(QStringLiteral("bare.rects"));
            const auto want = b.reference({b.bareWindow, "--stay", ready}, ready, 2);
            std::vector<double> v;
            for (int i = 0; i < 5 && !want.empty(); ++i) {
                b.pause();
                const double t = b.untilShown({b.bareWindow, "--stay", b.path(QStringLiteral("bare.rects.again"))}, want);
                if (t <= 0)
                    break;
                v.push_back(t);
            }
            if (v.size() == 5)
                base.bareX11 = median(v);
            std::printf("  on an X display of its own (%s, Xvfb): the bare Qt main window on the screen after %.3f s"
                        " (cold, median of 5, seen from outside)\n", xvfb.name().constData(), base.bareX11);
        } else {
            std::printf("  no X display of its own (Xvfb could not be started)\n");
        }
#else
        std::printf("  no X display of its own (built without libX11)\n");
#endif
        std::fflush(stdout);
    }
    bare.clear();
    prog.clear();
    for (int i = 0; i < 5; ++i) {
        const Process pb = b.bare();
        const Process pp = b.child("startup", "-", 0);
        if (!pb.ok || !pp.ok)
            return 1;
        bare.push_back(pb.seconds());
        prog.push_back(pp.seconds());
    }
    const double bareWarm = median(bare), progWarm = median(prog);
    std::printf("  cold (after %g s idle), median of 5: bare Qt main window %.3f s, quotafon total %.3f s\n", b.idle,
                bareCold, progCold);
    std::printf("  warm (back to back), median of 5: bare Qt main window %.3f s, quotafon total %.3f s\n", bareWarm,
                progWarm);
    const double startupRatio = progCold / bareCold;
    std::printf("  start-up = %.2f x the bare window cold, %.2f x warm\n", startupRatio, progWarm / bareWarm);
    std::fflush(stdout);

    std::vector<Case> cases;
    for (int calls : sizes) {
        for (const QByteArray kind : {QByteArray("free"), QByteArray("counted")}) {
            const Case c = benchCase(b, kind, calls, base);
            if (!c.ok) {
                std::printf("\nstopped: an import failed\n");
                return 1;
            }
            cases.push_back(c);
        }
    }
    Large large;
    if (b.large > 0) {
        large = largeCase(b, b.large);
        if (!large.ok) {
            std::printf("\nstopped: an import failed\n");
            return 1;
        }
    }

    std::printf("\nscaling (cold whole process; import = menu command to the list painted)\n");
    std::printf("  %-8s %9s %8s %8s %9s %10s %8s %9s %8s %8s\n", "list", "calls", "whole s", "import s",
                "ns a row", "x wc -l", "x awk", "retained", "peak", "2nd/1st");
    for (const Case &c : cases) {
        std::printf("  %-8s %9d %8.3f %8.3f %9.0f %10.1f %8.2f %9.0f %8.0f %8.2f\n", c.kind.constData(), c.calls,
                    c.cold, c.coldImport, c.coldImport * 1e9 / c.calls, c.wc > 0 ? c.cold / c.wc : 0.0,
                    c.awk > 0 ? c.cold / c.awk : 0.0, c.retained, c.peak, c.second / c.first);
    }

    // The summary: each figure the worse of the two lists.
    auto worst = [&](int calls, auto value) {
        double w = 0;
        for (const Case &c : cases) {
            if (c.calls == calls)
                w = std::max(w, double(value(c)));
        }
        return w;
    };
    const double xWc = worst(1000000, [](const Case &c) { return c.wc > 0 ? c.cold / c.wc : 0; });
    const double xAwk = worst(1000000, [](const Case &c) { return c.awk > 0 ? c.cold / c.awk : 0; });
    const double xBare = worst(100000, [&](const Case &c) { return c.cold / bareCold; });
    const double retained = worst(1000000, [](const Case &c) { return c.retained; });
    const double peak = worst(1000000, [](const Case &c) { return c.peak; });
    const double secondFirst = worst(1000000, [](const Case &c) { return c.second / c.first; });
    const double close2m = std::max(worst(1000000, [](const Case &c) { return c.closeDouble; }),
                                    worst(2000000, [](const Case &c) { return c.close; }));
    const double xLimit = worst(1000000, [](const Case &c) { return c.limit; });
    const double xLimitX11 = worst(1000000, [](const Case &c) { return c.limitX11; });
    const double cliLimitX11 = worst(1000000, [](const Case &c) { return c.cliLimitX11; });
    const double cliXMenu = worst(1000000, [](const Case &c) { return c.cold > 0 ? c.cli / c.cold : 0; });
    const double cliPeak = worst(1000000, [](const Case &c) { return c.cliPeak; });
    const double menuPeak = worst(1000000, [](const Case &c) { return c.menuPeak; });
    const double twoCores = worst(1000000, [](const Case &c) { return c.twoCores > 0 ? c.twoCores / c.cold : 0; });
    double rowTimeLarge = 0;
    for (const Case &c : cases) {
        if (large.ok && c.kind == "counted" && c.calls == 1000000 && c.coldImport > 0)
            rowTimeLarge = (large.import / large.calls) / (c.coldImport / c.calls);
    }

    std::printf("\ntargets (1,000,000 calls unless said; the worse of the two lists):\n");
    std::printf("  cold whole process    %s x the limit, offscreen (the bare window's whole process + wc -l;"
                " target 1.5)\n", figure(xLimit, 2).constData());
    std::printf("                        %s x the limit on an X display of its own (the full list seen on the screen;"
                " target 1.5); the program with the file on its command line %s x\n",
                figure(xLimitX11, 2).constData(), figure(cliLimitX11, 2).constData());
    std::printf("  command line          %s x the menu's whole process (target 1.1); the process's peak %s bytes a"
                " row, the menu's %s\n", figure(cliXMenu, 2).constData(), figure(cliPeak, 0).constData(),
                figure(menuPeak, 0).constData());
    if (large.ok) {
        std::printf("  %d calls    %s bytes a row at the peak (target 100), %s x the time a row of 1,000,000"
                    " (target 1.1)\n", large.calls, figure(large.peak, 0).constData(),
                    figure(rowTimeLarge, 2).constData());
    }
    std::printf("  cold whole process    %s x wc -l (target 8), %s x %s (target 0.33)\n", figure(xWc, 1).constData(),
                figure(xAwk, 2).constData(), b.awkName.constData());
    std::printf("  100,000 calls         %s x the bare window's whole process (target 2.5)\n",
                figure(xBare, 2).constData());
    std::printf("  memory                %s bytes a row retained (target 100), %s at the peak (target 150)\n",
                figure(retained, 0).constData(), figure(peak, 0).constData());
    std::printf("  second import         %s x the first (target 1.25)\n", figure(secondFirst, 2).constData());
    std::printf("  closing 2,000,000 rows %s s (target 0.1)\n", figure(close2m, 3).constData());
    std::printf("  start-up              %.2f x the bare window (target 1.5)\n", startupRatio);
    std::printf("  two cores             %s x the whole process on every core (target 2.5)\n",
                figure(twoCores, 2).constData());
    std::printf("machine load at the end: %s\n", loadAverage().constData());
    std::printf("summary: cold_1m_x_wc=%s cold_1m_x_mawk=%s whole_100k_x_bare=%s bytes_per_row=%s"
                " peak_bytes_per_row=%s second_x_first=%s close_2m_s=%s cold_1m_x_limit=%s cold_1m_x_limit_x11=%s"
                " cli_1m_x_menu=%s peak_bytes_per_row_9m=%s cli_peak_bytes_per_row=%s menu_peak_bytes_per_row=%s"
                " row_time_9m_x_1m=%s cli_1m_x_limit_x11=%s cores2_1m_x_all=%s\n",
                figure(xWc, 2).constData(), figure(xAwk, 3).constData(), figure(xBare, 2).constData(),
                figure(retained, 0).constData(), figure(peak, 0).constData(), figure(secondFirst, 2).constData(),
                figure(close2m, 3).constData(), figure(xLimit, 2).constData(), figure(xLimitX11, 2).constData(),
                figure(cliXMenu, 2).constData(), figure(large.ok ? large.peak : 0, 0).constData(),
                figure(cliPeak, 0).constData(), figure(menuPeak, 0).constData(), figure(rowTimeLarge, 2).constData(),
                figure(cliLimitX11, 2).constData(), figure(twoCores, 2).constData());
    return b.anyFailed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        const QByteArray data = makeList(argv[2], std::max(1, atoi(argv[3])));
        QFile f(QString::fromLocal8Bit(argv[4]));
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() ? 0 : 1;
    }
    return runBench(argc, argv);
}
