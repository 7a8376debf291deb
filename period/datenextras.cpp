#include "period/datenextras.h"

#include "app/frmMain.h"
#include "app/givenfiles.h"
#include "period/frmDaten.h"
#include "period/verlaufdata.h"
#include "period/listcopy.h"
#include "period/projection.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QClipboard>
#include <QDialog>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <memory>

struct DatenExtras::Count
{
    QDate Von;
    QDate Bis;
    int Rows = -1;
    int Next = 1;
    DayMinutes Days;
    int Unreadable = 0;
};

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
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);

    mnuListe = new QMenu(list);
    mnuKopieren = mnuListe->addAction(QStringLiteral("Kopieren"));
    mnuKopieren->setShortcut(QKeySequence::Copy);
    mnuKopieren->setShortcutVisibleInContextMenu(true);
    mnuAlleKopieren = mnuListe->addAction(QStringLiteral("Alle Zeilen kopieren"));
    mnuListe->addSeparator();
    mnuVerlauf = mnuListe->addAction(QStringLiteral("Verlauf..."));

    connect(list, &QWidget::customContextMenuRequested, this, &DatenExtras::lvwGespr_ContextMenu);
    connect(mnuKopieren, &QAction::triggered, this, &DatenExtras::mnuKopieren_Click);
    connect(mnuAlleKopieren, &QAction::triggered, this, &DatenExtras::mnuAlleKopieren_Click);
    connect(mnuVerlauf, &QAction::triggered, this, &DatenExtras::mnuVerlauf_Click);

    for (QLabel *label : {daten.descSumme, daten.lblSumme, daten.descRemaining, daten.lblRemaining})
        label->installEventFilter(this);
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        RefreshProjection();
        armMidnight();
    });
    connect(&m_slices, &QTimer::timeout, this, &DatenExtras::countSlice);
    // The window's caption names its period: a new period ("&Neu") is counted afresh.
    connect(&daten, &QWidget::windowTitleChanged, this, [this] {
        if (m_known)
            m_slices.start(0);
    });

    AcceptFileDrops(&daten, main);
}

DatenExtras::~DatenExtras() = default;

void DatenExtras::lvwGespr_ContextMenu(const QPoint &pos)
{
    ListView *list = m_daten.lvwGespr;
    mnuKopieren->setEnabled(list->selectionModel()->hasSelection());
    mnuAlleKopieren->setEnabled(list->Count() > 0);
    mnuListe->popup(list->viewport()->mapToGlobal(pos));
}

void DatenExtras::mnuKopieren_Click()
{
    ListView *list = m_daten.lvwGespr;
    QList<int> rows;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        rows << index.row() + 1;
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    QGuiApplication::clipboard()->setText(RowsAsTsv(*list, rows));
}

void DatenExtras::mnuAlleKopieren_Click()
{
    ListView *list = m_daten.lvwGespr;
    QList<int> rows;
    rows.reserve(list->Count());
    for (int i = 1; i <= list->Count(); ++i)
        rows << i;
    QGuiApplication::clipboard()->setText(RowsAsTsv(*list, rows));
}

void DatenExtras::mnuVerlauf_Click()
{
    VerlaufData data;
    data.Von = m_main.Von;
    data.Bis = m_main.Bis;
    data.Today = Today();
    // The allowance the window shows once an import has counted, else the tariff's.
    data.Allowance = m_known ? m_allowance : m_main.quotafon;
    const Count &count = counted();
    data.Days = count.Days;
    data.Unreadable = count.Unreadable;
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
    if (c.Von != m_main.Von || c.Bis != m_main.Bis || c.Rows != rows) {
        // Rows or the period have changed since the count began.
        c = Count();
        c.Von = m_main.Von;
        c.Bis = m_main.Bis;
        c.Rows = rows;
        m_counted = false;
    }
    if (!m_counted) {
        const int last = int(std::min<qint64>(qint64(c.Next) + SliceRows - 1, c.Rows));
        CountRows(*m_daten.lvwGespr, c.Next, last, c.Von, c.Bis, c.Days, c.Unreadable);
        c.Next = last + 1;
        if (c.Next > c.Rows) {
            m_counted = true;
            if (m_known)
                applyProjection();
        }
    }
    if (m_counted)
        m_slices.stop();
    return m_counted;
}

const DatenExtras::Count &DatenExtras::counted()
{
    while (!countSlice()) {
    }
    return *m_count;
}

void DatenExtras::armMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = now.msecsTo(now.date().addDays(1).startOfDay());
    m_midnight.start(int(std::clamp<qint64>(ms + 1000, 1000, 24 * 3600 * 1000)));
}

bool DatenExtras::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip
        && (watched == m_summe || watched == m_remaining || watched == m_descSumme || watched == m_descRemaining)) {
        RefreshProjection();
    } else if (watched == m_list && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        mnuKopieren_Click();
        return true;
    } else if (watched == m_list && event->type() == QEvent::ShortcutOverride
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ShowProjection(frmDaten &daten, qint64 allowance)
{
    if (auto *extras = daten.findChild<DatenExtras *>(QString(), Qt::FindDirectChildrenOnly))
        extras->SetFigures(allowance);
}
