#pragma once

// What the period window offers beyond its own controls: the list's menu
// (copy rows, save them as a CSV file, the picture of the period, the report
// to print or to save as a PDF), Ctrl+C on the list, files dropped on the
// window, and the projection on the sum and the minutes left.

#include "period/listcopy.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QAction;
class QPagedPaintDevice;
class QMenu;
class QPoint;
class frmDaten;
class frmMain;
struct ReportData;
struct VerlaufData;

class DatenExtras : public QObject
{
    Q_OBJECT
public:
    DatenExtras(frmDaten &daten, frmMain &main);
    ~DatenExtras() override;

    QMenu *mnuListe = nullptr;
    QAction *mnuKopieren = nullptr;
    QAction *mnuAlleKopieren = nullptr;
    QAction *mnuSpeichern = nullptr;
    QAction *mnuVerlauf = nullptr;
    QAction *mnuBerichtDrucken = nullptr;
    QAction *mnuBerichtPdf = nullptr;

    // pos in the coordinates of the list's viewport.
    void lvwGespr_ContextMenu(const QPoint &pos);
    // The menu by the keyboard (the Menu key, Shift+F10): under the current row.
    void lvwGespr_KeyboardMenu();
    void mnuKopieren_Click();
    void mnuAlleKopieren_Click();
    void mnuSpeichern_Click();
    void mnuVerlauf_Click();
    void mnuBerichtDrucken_Click();
    void mnuBerichtPdf_Click();

    // What the picture and the report show now.
    VerlaufData Verlauf();
    // What the report shows now; its rows are read from the list as it is painted.
    ReportData Report();

    // The allowance that the minutes left now count against; from then on the
    // sum and the minutes left, captions and values, carry the projection
    // (refreshed whenever it is shown, when the period changes and at midnight).
    void SetFigures(qint64 allowance);
    // Counts what is not counted yet and brings the projection up to date.
    void RefreshProjection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The counted calls of the list by day of the period, counted in slices
    // while the program is idle, so that a long list costs its import nothing.
    struct Count;
    void armMidnight();
    void recount();
    bool countSlice();
    const Count &counted();
    void applyProjection();
    RowRuns selectedRuns() const;
    void copyRows(const RowRuns &rows);
    QString suggestedPath(const QString &extension) const;
    // The file named in the save dialog, suggested in the documents folder
    // under the period's dates; empty when the user cancels.
    QString askSavePath(const QString &title, const QString &filter, const QString &extension);
    void notWritten(const QString &path, const QString &title);
    // The report counted and painted onto device off the windows' thread, with
    // progress and Abbrechen; false when Abbrechen was chosen, else painted says
    // whether the device took it.
    // The report written as a PDF file off the windows' thread; Abbrechen or a
    // failure leaves the folder as it was.
    void writePdf(const QString &path, ReportData &report, const QString &title);
    bool paintInBackground(QPagedPaintDevice &device, ReportData &report, const QString &title, const QString &text,
                           bool &painted);

    frmDaten &m_daten;
    frmMain &m_main;
    // Compared only: events still come while the window takes its controls down.
    const QObject *m_list = nullptr;
    const QObject *m_summe = nullptr;
    const QObject *m_remaining = nullptr;
    const QObject *m_descSumme = nullptr;
    const QObject *m_descRemaining = nullptr;
    bool m_known = false;
    qint64 m_allowance = 0;
    QTimer m_midnight;
    std::unique_ptr<Count> m_count;
    bool m_counted = false;
    QTimer m_slices;
};

// The end of an import: the allowance that the minutes left count against,
// for the projection.
void ShowProjection(frmDaten &daten, qint64 allowance);

// Makes the list's menu part of the period window's accessibility tree, so
// that a screen reader finds it and its items as it finds the menu bar's (a
// menu that pops up over a widget is otherwise in no window's tree). Runs
// before the first period window's tree is made; later calls do nothing.
void InstallListMenuAccessibility();
