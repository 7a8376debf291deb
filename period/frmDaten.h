#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QMdiSubWindow;
class ListView;
class VbProgressBar;
class frmMain;
struct DatenLayout;

// The period window: the imported calls of the open billing period, the
// minute totals and the timeline of the period. A child of the main window's
// workspace; closing it discards its rows and closes the period.
class frmDaten : public QWidget
{
    Q_OBJECT
public:
    explicit frmDaten(frmMain &main);
    ~frmDaten() override;

    QLabel *DESCR = nullptr;
    ListView *lvwGespr = nullptr;
    QLabel *descSumme = nullptr;
    QLabel *lblSumme = nullptr;
    QLabel *descRemTage = nullptr;
    QLabel *lblRemTage = nullptr;
    QLabel *descRemaining = nullptr;
    QLabel *lblRemaining = nullptr;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    QLabel *lblBereits = nullptr;
    QLabel *lblMin = nullptr;
    QLabel *lblMax = nullptr;
    VbProgressBar *barMinuten = nullptr;
    QLabel *lblNeg = nullptr;
    QLabel *lblFortschritt = nullptr;
    QLabel *lblMinZeit = nullptr;
    QLabel *lblMaxZeit = nullptr;
    VbProgressBar *barZeitraum = nullptr;
    QLabel *shpOver = nullptr;

    // Runs one display step. The default runs it directly, so a failure goes to
    // the caller; the import passes its display handler.
    using StepRunner = std::function<void(const std::function<void()> &)>;

    void ShowPeriodHeader(const QDate &Von, const QDate &Bis);
    void ShowTimeline(const QDate &Von, const QDate &Bis, const StepRunner &step = {});

    // Row keys are "qf" followed by this window's own counter, so they never repeat.
    // A new window's first number, which an import may number its rows from
    // while the window is still being built.
    static constexpr qint64 FirstKeyNumber = 1;
    qint64 NextKeyNumber() { return ++m_keyCounter; }
    // The next count numbers at once, the first returned: an import numbers its
    // rows from them on several threads.
    qint64 ReserveKeyNumbers(qint64 count)
    {
        const qint64 first = m_keyCounter + 1;
        m_keyCounter += count;
        return first;
    }

    QMdiSubWindow *subWindow() const { return m_sub; }

    // Brings the window to the front of the workspace, unchanged.
    void Show();

private:
    friend class DatenSubWindow;
    void Form_Resize();
    void Form_Unload();
    void place(const DatenLayout &layout);

    frmMain &m_main;
    QMdiSubWindow *m_sub = nullptr;
    // Frame and caption bar of the restored window: a maximised window keeps
    // them outside the workspace, and its outer size still counts them.
    QSize m_decoration;
    qint64 m_keyCounter = FirstKeyNumber - 1;
    bool m_unloaded = false;
};
