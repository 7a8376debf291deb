#pragma once

// What the period window offers beyond its own controls: the list's menu
// (copy rows, the picture of the period), Ctrl+C on the list, files dropped on
// the window, and the projection on the sum and the minutes left.

#include <QObject>
#include <QTimer>

class QAction;
class QMenu;
class QPoint;
class frmDaten;
class frmMain;

class DatenExtras : public QObject
{
    Q_OBJECT
public:
    DatenExtras(frmDaten &daten, frmMain &main);

    QMenu *mnuListe = nullptr;
    QAction *mnuKopieren = nullptr;
    QAction *mnuAlleKopieren = nullptr;
    QAction *mnuVerlauf = nullptr;

    void lvwGespr_ContextMenu(const QPoint &pos);
    void mnuKopieren_Click();
    void mnuAlleKopieren_Click();
    void mnuVerlauf_Click();

    // The figures that the sum and the minutes left now show; from then on both
    // carry the projection (refreshed whenever it is shown and at midnight).
    void SetFigures(qint64 minutes, qint64 allowance);
    void RefreshProjection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void armMidnight();

    frmDaten &m_daten;
    frmMain &m_main;
    // Compared only: events still come while the window takes its controls down.
    const QObject *m_list = nullptr;
    const QObject *m_summe = nullptr;
    const QObject *m_remaining = nullptr;
    bool m_known = false;
    qint64 m_minutes = 0;
    qint64 m_allowance = 0;
    QTimer m_midnight;
};

// The end of an import: the figures it showed, for the projection.
void ShowProjection(frmDaten &daten, qint64 minutes, qint64 allowance);
