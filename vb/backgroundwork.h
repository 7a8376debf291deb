#pragma once

// Work that may take long, run off the windows' thread while the windows keep painting.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

struct BackgroundProgress {            // shared with the work; the work updates done/total
    std::atomic<qint64> done{0}, total{0};
    std::atomic<bool> cancelled{false}; // set by "Abbrechen"; the work checks it and stops
};
enum class BackgroundOutcome { Done, Cancelled };

// The mouse pointer over the program's windows while this lives, taken back
// however the work ends (so that no message box after it shows it).
class OverridePointer
{
public:
    explicit OverridePointer(Qt::CursorShape shape);
    ~OverridePointer();
    OverridePointer(const OverridePointer &) = delete;
    OverridePointer &operator=(const OverridePointer &) = delete;
};

// The program's windows not painted while held: an import paints its period
// window once, with its rows and figures, instead of half made, and Qt's
// painting may wait for a helper thread of its own that a process short of
// memory cannot start. Released, the windows that asked meanwhile are painted.
// RunInBackground releases a hold it is given when its progress window shows.
class PaintingHold : public QObject
{
public:
    PaintingHold();
    ~PaintingHold() override;
    void Release();

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    std::vector<QPointer<QWidget>> m_held; // the windows that asked to be painted
    bool m_released = false;
};

// Runs work(progress) on a thread of its own; meanwhile this thread keeps painting the
// windows but passes no input to them (no menu, no click, no key reaches the program).
// Once the work has taken longer than the delay (0.5 s), a modal window over `owner`
// shows `text`, a progress bar (done/total, busy when total is 0) and "Abbrechen"
// (Escape too); Abbrechen sets cancelled and waits for the work to end. Returns once
// the work has ended. An exception thrown by the work is rethrown here.
// Cancelled means Abbrechen was chosen: whatever the work then gave, or threw, is the
// caller's to drop. Without a thread to be had, the work runs on this thread.
BackgroundOutcome RunInBackground(QWidget *owner, const QString &title, const QString &text,
                                  const std::function<void(BackgroundProgress &)> &work,
                                  PaintingHold *hold = nullptr);
void SetBackgroundDelayForTesting(int ms);   // -1 restores the default

// For the work of RunInBackground: f on the windows' thread, which keeps serving such
// calls while it waits; returns when f has returned, and rethrows what f threw. On the
// windows' thread itself f is simply called.
void RunOnWindowsThread(const std::function<void()> &f);

// The same begun without waiting: f runs on the windows' thread while the caller
// goes on. Wait returns once f has returned and rethrows what f threw; gone
// unwaited, it waits too, and drops what f threw. On the windows' thread itself
// f is simply called at construction, and Wait rethrows.
class WindowsThreadCall
{
public:
    explicit WindowsThreadCall(std::function<void()> f);
    ~WindowsThreadCall();
    WindowsThreadCall(const WindowsThreadCall &) = delete;
    WindowsThreadCall &operator=(const WindowsThreadCall &) = delete;

    void Wait();

private:
    struct State;
    std::shared_ptr<State> d;
};

// The window that shows how far the work has come.
class frmFortschritt : public QDialog
{
    Q_OBJECT
public:
    frmFortschritt(QWidget *owner, const QString &title, const QString &text, BackgroundProgress &progress);

    QLabel *lblText;              // the caption: what is being done
    QProgressBar *barFortschritt; // done of total
    QPushButton *cmdAbbrechen;

    // Asks the work to stop; the window stays until it has.
    void cmdAbbrechen_Click();
    // The bar brought up to the work's figures.
    void Refresh();

public slots:
    void reject() override; // Escape: as Abbrechen

protected:
    void closeEvent(QCloseEvent *event) override; // the title bar's X: as Abbrechen

private:
    BackgroundProgress &m_progress;
    QTimer *m_refresh;
};

// Tests: called with the window each time one shows, instead of a person looking at
// it; it may press Abbrechen (cmdAbbrechen->click()) and returns. Empty: no responder.
using BackgroundWindowResponder = std::function<void(frmFortschritt &window)>;
void SetBackgroundWindowResponder(BackgroundWindowResponder r);
