/*
 * Gives the period window's call list a menu and copy keys, and the labels of its sum and
 * remainder a tooltip with a projection. Copying and saving turn runs of rows into text in
 * RunInBackground. The projection starts with SetFigures, which stores the allowance and begins a
 * count of the minutes per day; countSlice carries that count on in slices, from a timer or, when
 * the result is needed at once, from counted. The count notices by itself that the period or the
 * number of rows has changed and then starts again. An accessibility factory adds the menu to the
 * window's children, and has to be installed through InstallListMenuAccessibility.
 */
#include "period/datenextras.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/counted.h"
#include "import/fileimport.h"
#include "import/rowreason.h"
#include "app/givenfiles.h"
#include "period/frmDaten.h"
#include "period/verlaufdata.h"
#include "period/listcopy.h"
#include "period/projection.h"
#include "period/report.h"
#include "vb/backgroundwork.h"
#include "vb/error.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// A count under way: Days and Unreadable cover the rows before Next, judged for the period Von to
// Bis in a list of Rows rows. Rows begins at -1, which no list has, so the first countSlice starts
// afresh.
struct DatenExtras::Count
{
    QDate Von;
    QDate Bis;
    int Rows = -1;
    int Next = 1;
    DayMinutes Days;
    int Unreadable = 0;
};

// The object must stay a direct child of the window: ShowProjection and DatenAccessible::menu find
// it that way, and the window deletes it with its other children.
DatenExtras::DatenExtras(frmDaten &daten, frmMain &main)
    : QObject(&daten)
    , m_daten(daten)
    , m_main(main)
    , m_list(daten.lvwGespr)
    , m_summe(daten.lblSumme)
    , m_remaining(daten.lblRemaining)
    , m_descSumme(daten.descSumme)
    , m_descRemaining(daten.descRemaining)
    , m_count(std::make_unique<Count>())
{
    ListView *list = daten.lvwGespr;
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy Qt emits customContextMenuRequested and leaves the menu to the slot
    // connected below.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);

    // A child of the window, not of the list: the window's accessibility tree
    // holds it (InstallListMenuAccessibility).
    mnuListe = new QMenu(&daten);
    mnuListe->setAccessibleName(QStringLiteral("Geführte Gespräche"));
    mnuKopieren = mnuListe->addAction(QStringLiteral("&Kopieren"));
    // This shows the keys beside the entry; eventFilter is what takes them while the list has the
    // focus, and it calls the same handler.
    mnuKopieren->setShortcut(QKeySequence::Copy);
    // Some platforms hide shortcuts in context menus unless an action asks for them.
    mnuKopieren->setShortcutVisibleInContextMenu(true);
    mnuAlleKopieren = mnuListe->addAction(QStringLiteral("&Alle Zeilen kopieren"));
    mnuSpeichern = mnuListe->addAction(QStringLiteral("Speichern &unter..."));
    mnuListe->addSeparator();
    mnuVerlauf = mnuListe->addAction(QStringLiteral("&Verlauf..."));
    mnuListe->addSeparator();
    mnuBerichtDrucken = mnuListe->addAction(QStringLiteral("Bericht &drucken..."));
    mnuBerichtPdf = mnuListe->addAction(QStringLiteral("Bericht als &PDF speichern..."));

    connect(list, &QWidget::customContextMenuRequested, this, &DatenExtras::lvwGespr_ContextMenu);
    connect(mnuKopieren, &QAction::triggered, this, &DatenExtras::mnuKopieren_Click);
    connect(mnuAlleKopieren, &QAction::triggered, this, &DatenExtras::mnuAlleKopieren_Click);
    connect(mnuSpeichern, &QAction::triggered, this, &DatenExtras::mnuSpeichern_Click);
    connect(mnuVerlauf, &QAction::triggered, this, &DatenExtras::mnuVerlauf_Click);
    connect(mnuBerichtDrucken, &QAction::triggered, this, &DatenExtras::mnuBerichtDrucken_Click);
    connect(mnuBerichtPdf, &QAction::triggered, this, &DatenExtras::mnuBerichtPdf_Click);

    // eventFilter sees the labels' tooltip events and brings the text up to date before it
    // appears.
    for (QLabel *label : {daten.descSumme, daten.lblSumme, daten.descRemaining, daten.lblRemaining})
        label->installEventFilter(this);
    // Single shot, because the time to the next midnight is worked out anew after each one: a day
    // with a clock change is not 24 hours long.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        RefreshProjection();
        armMidnight();
    });
    // Started with an interval of 0, this timer fires again and again whenever the event loop has
    // nothing else to do, until countSlice stops it.
    connect(&m_slices, &QTimer::timeout, this, &DatenExtras::countSlice);
    // The window's caption names its period: a new period ("&Neu") is counted afresh.
    connect(&daten, &QWidget::windowTitleChanged, this, [this] {
        // Starting the timer is enough: countSlice compares the period itself, and when nothing
        // has changed it merely stops the timer again. Before SetFigures there is no allowance and
        // so no tooltip to renew.
        if (m_known)
            m_slices.start(0);
    });

    AcceptFileDrops(&daten, main);
}

// Defined here because Count is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
DatenExtras::~DatenExtras() = default;

void DatenExtras::lvwGespr_ContextMenu(const QPoint &pos)
{
    // The entries are set on each opening from the list as it stands. pos is in the viewport's
    // coordinates, as Qt gives it for a scrolling view, hence the mapping through the viewport.
    ListView *list = m_daten.lvwGespr;
    mnuKopieren->setEnabled(list->selectionModel()->hasSelection());
    mnuAlleKopieren->setEnabled(list->Count() > 0);
    mnuSpeichern->setEnabled(list->Count() > 0);
    mnuListe->popup(list->viewport()->mapToGlobal(pos));
}

void DatenExtras::lvwGespr_KeyboardMenu()
{
    ListView *list = m_daten.lvwGespr;
    const QModelIndex current = list->currentIndex();
    QRect row = current.isValid() ? list->visualRect(current) : QRect();
    // Used as it is when there is no current row or it is scrolled out of view: the menu then
    // opens at the viewport's top left corner.
    QPoint pos(0, 0);
    // A row scrolled sideways has a negative left edge, which is raised to 0 to keep the menu over
    // the list: left -40, height 18 and bottom 90 give the point (18, 90).
    if (row.isValid() && list->viewport()->rect().intersects(row))
        pos = QPoint(std::max(row.left(), 0) + row.height(), row.bottom());
    lvwGespr_ContextMenu(pos);
}

void DatenExtras::mnuKopieren_Click()
{
    // This can be empty although cells are selected, when no row is selected in full; the
    // clipboard then keeps what it had.
    const RowRuns runs = selectedRuns();
    if (runs.isEmpty())
        return;
    copyRows(runs);
}

// The selected rows as runs in order: the selection's ranges of whole rows
// merged, without a position per row (every row selected is one range).
RowRuns DatenExtras::selectedRuns() const
{
    ListView *list = m_daten.lvwGespr;
    const QItemSelection selection = list->selectionModel()->selection();
    const int lastColumn = list->model()->columnCount() - 1;
    RowRuns runs;
    bool wholeRows = true;
    for (const QItemSelectionRange &range : selection) {
        // Qt also calls a range empty when none of its items can be selected.
        if (!range.isValid() || range.isEmpty())
            continue;
        wholeRows = wholeRows && range.left() == 0 && range.right() == lastColumn;
        // Model rows count from 0, runs from 1 with both ends included: a range from 0 to 4
        // becomes the run 1 to 5.
        runs << RowRun{range.top() + 1, range.bottom() + 1};
    }
    if (!wholeRows) {
        // Cells picked one by one: the rows whose every cell is selected.
        QList<int> rows;
        for (const QModelIndex &index : list->selectionModel()->selectedRows())
            rows << index.row() + 1;
        // selectedRows promises no order, and the runs have to ascend. The runs gathered above are
        // dropped, as they may cover rows selected only in part.
        std::sort(rows.begin(), rows.end());
        runs.clear();
        for (int i : rows)
            runs << RowRun{i, i};
        return runs;
    }
    // The selection keeps its ranges in no promised order; the merging below compares a run with
    // the last merged one alone and so needs them sorted by first row.
    std::sort(runs.begin(), runs.end(), [](const RowRun &a, const RowRun &b) { return a.first < b.first; });
    RowRuns merged;
    for (const RowRun &run : runs) {
        // Touching runs join as well as overlapping ones: 1-3, 4-4 and 5-9 become 1-9. The maximum
        // matters for a run inside another: after 2-8, the run 3-5 must not shorten it to 5.
        if (!merged.isEmpty() && run.first <= merged.last().last + 1)
            merged.last().last = std::max(merged.last().last, run.last);
        else
            merged << run;
    }
    return merged;
}

void DatenExtras::mnuAlleKopieren_Click()
{
    copyRows({RowRun{1, m_daten.lvwGespr->Count()}});
}

void DatenExtras::copyRows(const RowRuns &rows)
{
    // The work below fills tsv and html by reference, so this relies on RunInBackground returning
    // only when the work has ended.
    const ListView &list = *m_daten.lvwGespr;
    QString tsv;
    QByteArray html;
    // A copy of millions of rows takes a while: the windows keep painting, and
    // a copy cancelled leaves the clipboard as it was.
    const BackgroundOutcome outcome = RunInBackground(
        &m_main, QStringLiteral("Kopieren"), QStringLiteral("Die Zeilen werden kopiert..."),
        [&](BackgroundProgress &progress) {
            progress.total = std::min<qint64>(RowRunsCount(rows), list.Count());
            RunsAsClipboardText(list, rows, tsv, html, [&progress](qint64 done) {
                progress.done = done;
                return !progress.cancelled;
            });
        });
    if (outcome == BackgroundOutcome::Cancelled)
        return;
    // Plain text for every program, and a table whose cells a spreadsheet
    // takes as text, leading zeros and all.
    auto *mime = new QMimeData;
    mime->setText(tsv);
    mime->setData(QStringLiteral("text/html"), html);
    // The clipboard takes ownership of mime, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

QString DatenExtras::suggestedPath(const QString &extension) const
{
    // Qt may return an empty path or a folder that does not exist; the home folder stands in for
    // both.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QStringLiteral("/Abrechnungszeitraum ") + DateToText(m_main.Von) + QStringLiteral(" bis ")
           + DateToText(m_main.Bis) + QLatin1Char('.') + extension;
}

QString DatenExtras::askSavePath(const QString &title, const QString &filter, const QString &extension)
{
    CommonDialog dlg;
    dlg.DialogTitle = title;
    dlg.Filter = filter;
    dlg.DefaultExt = extension;
    // FileName carries the suggestion into the dialog and the chosen path out of it;
    // mnuSpeichern_Click takes an empty one as nothing to save.
    dlg.FileName = suggestedPath(extension);
    dlg.ShowSave(&m_main);
    return dlg.FileName;
}

void DatenExtras::mnuSpeichern_Click()
{
    ListView *list = m_daten.lvwGespr;
    if (list->Count() == 0)
        return;
    const QString title = QStringLiteral("Speichern unter");
    const QString path = askSavePath(title, QStringLiteral("CSV-Datei (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Written off the windows' thread, a few megabytes at a time, into the
    // save's own file beside the target; only a save that ran to its end
    // takes the target's place, so a cancelled or failed one leaves the
    // folder as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        notWritten(path, title);
        return;
    }
    // Both are written by the background work and read here after it has ended.
    bool ok = true;
    qint64 size = 0;
    const BackgroundOutcome outcome = RunInBackground(
        &m_main, title, QStringLiteral("Die Zeilen werden gespeichert..."), [&](BackgroundProgress &progress) {
            progress.total = list->Count();
            QByteArray csv;
            auto flush = [&] {
                // After a failed write nothing more is written, while size goes on counting the
                // bytes meant for the file, to be compared with the finished file below.
                ok = ok && file.write(csv) == csv.size();
                size += csv.size();
                csv.truncate(0);
            };
            // The result replaces whatever flush has put into ok meanwhile, so the callback passes
            // a failed write on by returning false, which also stops the run.
            ok = RunsAsCsv(*list, {RowRun{1, list->Count()}}, csv, [&](qint64 done) {
                progress.done = done;
                // 4 << 20 is 4194304 bytes: the buffer is written out once it holds that much, so
                // memory use does not grow with the list.
                if (csv.size() >= (4 << 20))
                    flush();
                return ok && !progress.cancelled;
            });
            // The remainder that never reached the limit; a short list is written here as a whole.
            flush();
            // Qt's own buffer has to be emptied first, since fsync covers only bytes the system
            // has already been given.
            ok = ok && file.flush();
#ifdef Q_OS_UNIX
            // The bytes to the disk here, so that the commit has little left to do.
            ok = ok && ::fsync(file.handle()) == 0;
#endif
        });
    if (outcome == BackgroundOutcome::Cancelled) {
        file.cancelWriting();
        return;
    }
    // A full disk may still let the commit succeed: the file must be there whole.
    const bool written = ok && file.commit() && QFileInfo(path).size() == size;
    // With ok false the commit is not tried, and QSaveFile discards its temporary file when it
    // goes out of scope.
    if (!written)
        notWritten(path, title);
}

void DatenExtras::notWritten(const QString &path, const QString &title)
{
    MsgBox(QStringLiteral("Die Datei „") + QDir::toNativeSeparators(path)
               + QStringLiteral("“ konnte nicht geschrieben werden."),
           16, title, &m_main);
}

VerlaufData DatenExtras::Verlauf()
{
    VerlaufData data;
    data.Von = m_main.Von;
    data.Bis = m_main.Bis;
    data.Today = Today();
    // The allowance the window shows once an import has counted, else the tariff's.
    data.Allowance = m_known ? m_allowance : m_main.quotafon;
    // Finishes a count still under way on this thread, so the days cover the whole list and not
    // just the slices done so far.
    const Count &count = counted();
    data.Days = count.Days;
    data.Unreadable = count.Unreadable;
    return data;
}

void DatenExtras::mnuVerlauf_Click()
{
    const VerlaufData data = Verlauf();
    // The unique_ptr deletes the dialog on return, although the main window is passed to it too.
    // Being declared after data, the dialog goes first.
    const std::unique_ptr<QDialog> dlg(MakeVerlaufDialog(data, &m_main));
    if (!dlg) {
        MsgBox(QStringLiteral("Der Verlauf kann nicht angezeigt werden: seine Bibliothek fehlt."), 16,
               QStringLiteral("Verlauf"), &m_main);
        return;
    }
    ShowModal(dlg.get(), &m_main);
}

void DatenExtras::SetFigures(qint64 allowance)
{
    // Set before the recount, because countSlice fills the tooltips only when it is true, and a
    // short list is finished within that very call.
    m_known = true;
    m_allowance = allowance;
    recount();
    armMidnight();
}

void DatenExtras::RefreshProjection()
{
    if (!m_known)
        return;
    counted();
    applyProjection(); // today may have moved on since the count
}

void DatenExtras::applyProjection()
{
    // The period comes from the count and not from the main window, so that it matches the days
    // counted.
    const QString text = ProjectionText(m_count->Days, m_allowance, m_count->Von, m_count->Bis, Today());
    for (QLabel *label : {m_daten.descSumme, m_daten.lblSumme, m_daten.descRemaining, m_daten.lblRemaining}) {
        label->setToolTip(text);
        label->setAccessibleDescription(text);
    }
}

void DatenExtras::recount()
{
    m_count->Rows = -1; // counted afresh
    // A short list is counted at once; a long one goes on while the program is idle.
    if (!countSlice())
        m_slices.start(0);
}

// One slice of the count; true once every row is counted.
bool DatenExtras::countSlice()
{
    constexpr int SliceRows = 16384;
    Count &c = *m_count;
    const int rows = m_daten.lvwGespr->Count();
    // A change that leaves both the period and the number of rows alike is not seen here; recount
    // is the way to force a new count then.
    if (c.Von != m_main.Von || c.Bis != m_main.Bis || c.Rows != rows) {
        // Rows or the period have changed since the count began.
        c = Count();
        c.Von = m_main.Von;
        c.Bis = m_main.Bis;
        c.Rows = rows;
        m_counted = false;
    }
    if (!m_counted) {
        // 40000 rows are taken as 1-16384, 16385-32768 and 32769-40000. The sum is made in 64 bits
        // so that it cannot overflow near the largest int. For an empty list last is 0, Next stays
        // 1 and the count is complete at once.
        const int last = int(std::min<qint64>(qint64(c.Next) + SliceRows - 1, c.Rows));
        CountRows(*m_daten.lvwGespr, c.Next, last, c.Von, c.Bis, c.Days, c.Unreadable);
        c.Next = last + 1;
        if (c.Next > c.Rows) {
            m_counted = true;
            if (m_known)
                applyProjection();
        }
    }
    // Also reached through counted, which may finish a count the timer had begun; the timer then
    // has nothing left to do.
    if (m_counted)
        m_slices.stop();
    return m_counted;
}

const DatenExtras::Count &DatenExtras::counted()
{
    // Each pass moves Next on by a slice, so the loop ends; a long list holds up the calling
    // thread until then.
    while (!countSlice()) {
    }
    return *m_count;
}

void DatenExtras::armMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = now.msecsTo(now.date().addDays(1).startOfDay());
    // The extra second puts the wake-up past midnight, when Today has moved on: at 23:59:30 the
    // timer gets 31000 ms. On a day of 25 hours the upper limit may let it fire early, which does
    // no more than refresh the text and arm it again.
    m_midnight.start(int(std::clamp<qint64>(ms + 1000, 1000, 24 * 3600 * 1000)));
}

bool DatenExtras::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse's menu arrives through customContextMenuRequested; the keyboard's is caught here
    // to open at the current row. Returning true keeps the list from handling it a second time.
    if (watched == m_list && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        lvwGespr_KeyboardMenu();
        return true;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+F10 opens the menu as the Menu key does, on every platform.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            lvwGespr_KeyboardMenu();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip
        && (watched == m_summe || watched == m_remaining || watched == m_descSumme || watched == m_descRemaining)) {
        // The event then goes on to the base class, which lets it through, and the label shows the
        // text just renewed.
        RefreshProjection();
    } else if (watched == m_list && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        mnuKopieren_Click();
        return true;
    } else if (watched == m_list && event->type() == QEvent::ShortcutOverride
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt send the keys to the list as an ordinary key press,
        // handled above, instead of triggering a shortcut that uses the same keys elsewhere.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ShowProjection(frmDaten &daten, qint64 allowance)
{
    // A window without a DatenExtras child is passed over.
    if (auto *extras = daten.findChild<DatenExtras *>(QString(), Qt::FindDirectChildrenOnly))
        extras->SetFigures(allowance);
}

namespace {

// The period window with the list's menu as its last child.
class DatenAccessible : public QAccessibleWidget
{
public:
    explicit DatenAccessible(QWidget *w)
        : QAccessibleWidget(w)
    {
    }

    QMenu *menu() const
    {
        // Looked up on each call, so no pointer can go stale; null when the window has no extras,
        // and the three methods below then answer as the base class does.
        const auto *extras = widget()->findChild<DatenExtras *>(QString(), Qt::FindDirectChildrenOnly);
        return extras ? extras->mnuListe : nullptr;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + (menu() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        // The base class leaves out a popup menu, as it is a window of its own, so the menu takes
        // the index after the others: with 9 children it is child 9 and childCount gives 10.
        // childCount, child and indexOfChild must agree on this.
        const int own = QAccessibleWidget::childCount();
        if (index == own && menu())
            return QAccessible::queryAccessibleInterface(menu());
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child && menu() && child->object() == menu())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
};

QAccessibleInterface *datenAccessible(const QString &, QObject *object)
{
    if (auto *daten = qobject_cast<frmDaten *>(object))
        return new DatenAccessible(daten);
    // Null lets Qt go on to its other factories for objects that are not the period window.
    return nullptr;
}

} // namespace

void InstallListMenuAccessibility()
{
    // The initialiser of a local static runs once, so further calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(datenAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
