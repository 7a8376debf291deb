#include "period/verlaufdata.h"

#include "import/calllist.h"
#include "import/counted.h"
#include "vb/error.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibrary>

#include <algorithm>

namespace {

// The row's call as the totals count it; false for a row they do not count,
// and a failure for a row whose date or duration cannot be read.
bool countedCall(const ListView &list, int i, CountedCall &c)
{
    if (!IsCounted(list, i))
        return false;
    c.Date = TextToDate(list.SubItemView(i, 2));
    c.Minutes = CallMinutes(list.SubItemView(i, 5));
    return true;
}

} // namespace

std::vector<CountedCall> CountedCalls(const ListView &list, int *unreadable)
{
    std::vector<CountedCall> calls;
    int bad = 0;
    const int rows = list.Count();
    calls.reserve(size_t(rows));
    for (int i = 1; i <= rows; ++i) {
        try {
            CountedCall c;
            if (countedCall(list, i, c))
                calls.push_back(c);
        } catch (const VbError &) {
            ++bad;
        }
    }
    if (unreadable)
        *unreadable = bad;
    return calls;
}

void CountRows(const ListView &list, int first, int last, const QDate &von, const QDate &bis, DayMinutes &days,
               int &unreadable)
{
    first = std::max(first, 1);
    last = std::min(last, list.Count());
    for (int i = first; i <= last; ++i) {
        try {
            CountedCall c;
            if (countedCall(list, i, c))
                AddCountedCall(days, c, von, bis);
        } catch (const VbError &) {
            ++unreadable;
        }
    }
}

namespace {
QString g_libraryForTesting;
using Make = QDialog *(*)(const VerlaufData &, QWidget *);
using Render = bool (*)(const VerlaufData &, QPainter *, const QRectF &);
// Found once, kept: the library stays loaded.
Make g_make = nullptr;
Render g_render = nullptr;

void findLibrary()
{
    if (g_make)
        return;
    // Beside the program (its build folder, or where Windows keeps a
    // program's libraries), else where it is installed; never a path from
    // outside.
    const QString dir = QCoreApplication::applicationDirPath();
    QStringList candidates{dir + QStringLiteral("/" QF_VERLAUF_FILE),
                           dir + QStringLiteral("/" QF_VERLAUF_FROM_BIN "/" QF_VERLAUF_FILE)};
#ifdef Q_OS_MACOS
    // In the bundle once installed; beside the bundle in the build folder.
    candidates << dir + QStringLiteral("/../Frameworks/" QF_VERLAUF_FILE)
               << dir + QStringLiteral("/../../../" QF_VERLAUF_FILE);
#endif
    if (!g_libraryForTesting.isEmpty())
        candidates.prepend(g_libraryForTesting);
    for (const QString &path : candidates) {
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        g_make = reinterpret_cast<Make>(library.resolve("qf_MakeVerlauf"));
        if (g_make) {
            g_render = reinterpret_cast<Render>(library.resolve("qf_RenderVerlauf"));
            break;
        }
    }
}
} // namespace

QDialog *MakeVerlaufDialog(const VerlaufData &data, QWidget *owner)
{
    findLibrary();
    return g_make ? g_make(data, owner) : nullptr;
}

bool RenderVerlauf(const VerlaufData &data, QPainter &painter, const QRectF &target)
{
    findLibrary();
    return g_render && g_render(data, &painter, target);
}

void SetVerlaufLibraryForTesting(const QString &path)
{
    g_libraryForTesting = path;
    g_make = nullptr;
    g_render = nullptr;
}
