// The period window's list under a large import: a batch of synthetic call
// lines (114 bytes each with CR LF, the fields cut as the import cuts them),
// inserted into a shown list; then a second batch ahead of the first, a walk
// over every row as the totals make it, and the list destroyed.
//
//   bench_list [rows]        (default 1000000)
//
// Memory is the process's resident size (VmRSS) and its peak (VmHWM, reset
// before the first batch) over the empty shown list, per row of the first
// batch, the call lines' own bytes included.

#include "benchmemory.h"

#include "app/application.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Field starts and lengths (1-based) of a call line.
constexpr int kFields[7][2] = {{1, 11}, {13, 30}, {45, 8}, {59, 8}, {76, 5}, {84, 16}, {105, 8}};

QByteArray makeLines(int rows, int seed)
{
    QByteArray buffer(qsizetype(rows) * 114, ' ');
    char *p = buffer.data();
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < rows; ++i, p += 114) {
        x = x * 1664525u + 1013904223u;
        char field[40];
        std::snprintf(field, sizeof field, "%11d", i + 1);
        std::memcpy(p, field, 11);
        std::snprintf(field, sizeof field, "0%u", 30000000u + x % 900000000u);
        std::memcpy(p + 12, field, std::strlen(field));
        std::snprintf(field, sizeof field, "%02u.%02u.04", 1 + x % 28, 1 + (x >> 8) % 2 + 9);
        std::memcpy(p + 44, field, 8);
        std::snprintf(field, sizeof field, "%02u:%02u:%02u", (x >> 3) % 24, (x >> 9) % 60, (x >> 15) % 60);
        std::memcpy(p + 58, field, 8);
        std::snprintf(field, sizeof field, "%5u", (x >> 4) % 40);
        std::memcpy(p + 75, field, 5);
        std::snprintf(field, sizeof field, "%02u:%02u", (x >> 5) % 100, (x >> 12) % 60);
        std::memcpy(p + 83, field, 5);
        std::snprintf(field, sizeof field, "%8.2f", double((x >> 6) % 5000) / 100.0);
        std::memcpy(p + 104, field, 8);
        p[112] = '\r';
        p[113] = '\n';
    }
    return buffer;
}

// The rows of one import: the n-th line at position n, every tenth one grey
// with its reason.
void fillBatch(ListBatch &batch, const QByteArray &buffer, int rows, qint64 firstKey)
{
    const QColor grey = QBColor(7);
    for (int i = 0; i < rows; ++i) {
        const QByteArrayView line(buffer.constData() + qsizetype(i) * 114, 112);
        const int row = batch.Add(firstKey + i, TrimText(line.sliced(kFields[0][0] - 1, kFields[0][1])));
        for (int j = 1; j < 7; ++j)
            batch.SetSubItem(row, j, TrimText(line.sliced(kFields[j][0] - 1, kFields[j][1])));
        if (i % 10 == 0) {
            for (int j = 0; j < 7; ++j)
                batch.SetForeColor(row, j, grey);
            batch.SetRowTag(row, 4); // as the import records why
        }
    }
}

void settle(ListView *list)
{
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
}

struct Window
{
    QWidget *window = new QWidget;
    ListView *list = new ListView(window);

    Window()
    {
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(list);
        const char *headers[7] = {"#", "Telefonnummer", "Datum", "Zeit", "Einh.", "Dauer", "Kosten"};
        for (int c = 0; c < 7; ++c)
            list->AddColumn(QStringLiteral("col%1").arg(c), QString::fromUtf8(headers[c]), 1200);
        window->resize(900, 600);
        window->show();
        settle(list);
    }
};

struct Times
{
    double rows = 0, insert = 0, layout = 0;
    double total() const { return rows + insert + layout; }
};

Times importBatch(ListView *list, const QByteArray &buffer, int rows, qint64 firstKey)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    ListBatch batch(buffer);
    fillBatch(batch, buffer, rows, firstKey);
    t.rows = timer.nsecsElapsed() / 1e9;
    timer.restart();
    list->AddBatch(1, batch);
    t.insert = timer.nsecsElapsed() / 1e9;
    timer.restart();
    settle(list);
    t.layout = timer.nsecsElapsed() / 1e9;
    return t;
}

void print(const char *what, const Times &t)
{
    std::printf("  %-28s rows %.3f s, insert %.3f s, view layout %.3f s: %.3f s\n", what, t.rows, t.insert, t.layout,
                t.total());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitApplication(app);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    const int runs = 3;
    std::printf("list of %d synthetic call lines of 114 bytes, view shown (offscreen), %d runs\n", rows, runs);

    double bestFirst = 1e9, bestSecond = 1e9, worstDestroy = 0, worstRatio = 0;
    QByteArray first, second;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d\n", run);
        auto *w = new Window;
        ListView *list = w->list;
        const qint64 rssBefore = BenchMemory::StatusKb("VmRSS");
        BenchMemory::ResetPeak();
        if (first.isEmpty())
            first = makeLines(rows, 1); // the file's bytes count, the time to make them does not
        const Times t1 = importBatch(list, first, rows, 1);
        print("first batch:", t1);
        if (run == 1) {
            const qint64 rssAfter = BenchMemory::StatusKb("VmRSS");
            const qint64 hwm = BenchMemory::StatusKb("VmHWM");
            std::printf("  memory per row: retained %.0f bytes, peak %.0f bytes (targets 200 and 250; the line 114)\n",
                        double(rssAfter - rssBefore) * 1024.0 / rows, double(hwm - rssBefore) * 1024.0 / rows);

            // What the totals do: the colour of each row and its duration bytes.
            QElapsedTimer timer;
            timer.start();
            qint64 sum = 0;
            int grey = 0;
            const QColor greyColour = QBColor(7);
            for (int i = 1; i <= list->Count(); ++i) {
                if (list->ForeColor(i, 0) == greyColour) {
                    ++grey;
                    continue;
                }
                const QByteArrayView d = list->SubItemView(i, 5);
                sum += d.size() >= 2 ? (d[0] - '0') * 10 + (d[1] - '0') : 0;
            }
            std::printf("  walk over all rows (colour, duration bytes): %.3f s (%d grey, sum %lld)\n",
                        timer.nsecsElapsed() / 1e9, grey, sum);
        }
        if (second.isEmpty())
            second = makeLines(rows, 2);
        const Times t2 = importBatch(list, second, rows, qint64(rows) + 1);
        print("second batch ahead of first:", t2);
        if (list->Count() != 2 * rows || list->Key(1) != QStringLiteral("qf%1").arg(rows + 1)
            || list->Key(rows + 1) != QStringLiteral("qf1") || list->SubItemView(rows + 1, 0) != "1") {
            std::printf("WRONG ROWS\n");
            return 1;
        }
        if (run == 1) {
            QElapsedTimer timer;
            timer.start();
            quint32 x = 7;
            for (int k = 0; k < 1000; ++k) {
                x = x * 1664525u + 1013904223u;
                list->SetForeColor(1 + int(x % quint32(list->Count())), 0, QBColor(12));
            }
            settle(list);
            std::printf("  1000 rows recoloured at random places: %.3f s\n", timer.nsecsElapsed() / 1e9);
        }
        QElapsedTimer timer;
        timer.start();
        delete w->window;
        const double tDestroy = timer.nsecsElapsed() / 1e9;
        delete w;
#ifdef __GLIBC__
        BenchMemory::GiveBackFreedMemory(); // the next run starts from fresh memory, as a new program would
#endif
        std::printf("  closing the window of %d rows: %.3f s\n", 2 * rows, tDestroy);
        std::printf("  second against first: %.2f\n", t2.total() / t1.total());
        worstRatio = std::max(worstRatio, t2.total() / t1.total());
        bestFirst = std::min(bestFirst, t1.total());
        bestSecond = std::min(bestSecond, t2.total());
        worstDestroy = std::max(worstDestroy, tDestroy);
    }
    std::printf("best first batch %.3f s, best second batch ahead of it %.3f s: ratio %.2f, worst run %.2f (target 1.25)\n",
                bestFirst, bestSecond, bestSecond / bestFirst, worstRatio);
    std::printf("slowest close of %d rows: %.3f s (target 0.1)\n", 2 * rows, worstDestroy);
    return 0;
}
