/*
 * Adds copying, the Verlauf dialog and the projection tooltips to the period window. An import
 * ends by calling ShowProjection, which finds the window's DatenExtras and hands it the minutes
 * and the allowance. SetFigures keeps both, and from then on the tooltips are rebuilt from them
 * shortly after midnight and whenever one is about to show. Menu clicks and the copy key share one
 * copying method.
 */
#include "period/datenextras.h"

#include "app/frmMain.h"
#include "import/fileimport.h"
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

// Being a child of the window ties this object's life to it and lets ShowProjection find it among
// the direct children.
DatenExtras::DatenExtras(frmDaten &daten, frmMain &main)
    : QObject(&daten)
    , m_daten(daten)
    , m_main(main)
    , m_list(daten.lvwGespr)
    , m_summe(daten.lblSumme)
    , m_remaining(daten.lblRemaining)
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

    daten.lblSumme->installEventFilter(this);
    daten.lblRemaining->installEventFilter(this);
    // Single shot because the time to the next midnight is worked out anew after each firing.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        RefreshProjection();
        armMidnight();
    });

    AcceptFileDrops(&daten, main);
}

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
    // Model rows count from 0 and the list's rows from 1. The selection need not come in list
    // order, hence the sort below: model rows 5 and 2 become 6 and 3, then 3 and 6.
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        rows << index.row() + 1;
    // The copy key gets here without the menu's enabled check. With no whole row selected, the
    // clipboard keeps what it had.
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
    // Von and Bis must be filled in before this line, which also passes Unreadable to be set while
    // the calls are gathered.
    data.Days = MinutesPerDay(CountedCalls(*m_daten.lvwGespr, &data.Unreadable), data.Von, data.Bis);
    // The pointer owns the dialog and deletes it on return, so ShowModal must be done with it by
    // then.
    const std::unique_ptr<QDialog> dlg(MakeVerlaufDialog(data, &m_main));
    if (!dlg) {
        MsgBox(QStringLiteral("Der Verlauf kann nicht angezeigt werden: seine Bibliothek fehlt."), 16,
               QStringLiteral("Verlauf"), &m_main);
        return;
    }
    ShowModal(dlg.get(), &m_main);
}

void DatenExtras::SetFigures(qint64 minutes, qint64 allowance)
{
    // Set before the refresh, which does nothing while no figures are known.
    m_known = true;
    m_minutes = minutes;
    m_allowance = allowance;
    RefreshProjection();
    armMidnight();
}

void DatenExtras::RefreshProjection()
{
    if (!m_known)
        return;
    // Period and date are read afresh on each call; only the two figures are remembered.
    const QString text = ProjectionText(m_minutes, m_allowance, m_main.Von, m_main.Bis, Today());
    for (QLabel *label : {m_daten.lblSumme, m_daten.lblRemaining}) {
        label->setToolTip(text);
        label->setAccessibleDescription(text);
    }
}

void DatenExtras::armMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = now.msecsTo(now.date().addDays(1).startOfDay());
    // The extra second puts the firing safely into the new day: at 23:59:30 the timer runs 31000
    // ms. On a 25-hour day the upper limit may make it fire early, which only causes one more
    // refresh and a new start. Starting a running timer replaces its old deadline.
    m_midnight.start(int(std::clamp<qint64>(ms + 1000, 1000, 24 * 3600 * 1000)));
}

bool DatenExtras::eventFilter(QObject *watched, QEvent *event)
{
    // The text is renewed first and the event then passed on, so the label shows the new text.
    if (event->type() == QEvent::ToolTip && (watched == m_summe || watched == m_remaining)) {
        RefreshProjection();
    } else if (watched == m_list && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        mnuKopieren_Click();
        // Handled here, so the list view's own copying of the current cell does not overwrite the
        // clipboard.
        return true;
    } else if (watched == m_list && event->type() == QEvent::ShortcutOverride
               && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the key as a normal key press instead of
        // triggering a shortcut; the branch above then copies.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ShowProjection(frmDaten &daten, qint64 minutes, qint64 allowance)
{
    // A window without such a child is left unchanged.
    if (auto *extras = daten.findChild<DatenExtras *>(QString(), Qt::FindDirectChildrenOnly))
        extras->SetFigures(minutes, allowance);
}
