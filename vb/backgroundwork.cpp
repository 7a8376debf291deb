#include "vb/backgroundwork.h"

#include "vb/modal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int kDefaultDelay = 500;
// How often the waiting windows' thread looks whether the work has ended or
// calls it, should a wake-up have been lost.
constexpr int kLookAgainEvery = 20;
// How often a shown window looks at the work's figures.
constexpr int kRefreshEvery = 100;
// The bar's own range: the figures are 64-bit, Qt's bar takes int.
constexpr int kBarSteps = 1000;

int g_delay = -1;
BackgroundWindowResponder g_responder;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// While the work runs no input reaches the program's windows, and none of them
// closes; the progress window alone takes input.
class InputBlocker : public QObject
{
public:
    QPointer<QWidget> allowed;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            if (event->spontaneous() && !isAllowed(receiver)) {
                event->ignore();
                return true;
            }
            return false;
        }
        return isInput(type) && !isAllowed(receiver);
    }

private:
    bool isAllowed(QObject *receiver) const
    {
        if (!allowed)
            return false;
        if (receiver->isWidgetType())
            return static_cast<QWidget *>(receiver)->window() == allowed.data();
        if (receiver->isWindowType())
            return receiver == allowed->windowHandle();
        return false;
    }
};


} // namespace

// --- The window ---------------------------------------------------------------------------

frmFortschritt::frmFortschritt(QWidget *owner, const QString &title, const QString &text, BackgroundProgress &progress)
    : QDialog(owner, FixedDialogFlags(TitleButtons::Close))
    , lblText(new QLabel(text, this))
    , barFortschritt(new QProgressBar(this))
    , cmdAbbrechen(new QPushButton(QStringLiteral("Abbrechen"), this))
    , m_progress(progress)
    , m_refresh(new QTimer(this))
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    barFortschritt->setObjectName(QStringLiteral("barFortschritt"));
    barFortschritt->setAccessibleName(QStringLiteral("Fortschritt"));
    barFortschritt->setFormat(QStringLiteral("%p %"));
    barFortschritt->setMinimumWidth(barFortschritt->fontMetrics().averageCharWidth() * 40);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    cmdAbbrechen->setAutoDefault(false);
    // Room around the caption at any font size, as the program's other buttons have.
    const QFontMetrics metrics = cmdAbbrechen->fontMetrics();
    cmdAbbrechen->setMinimumWidth(metrics.horizontalAdvance(cmdAbbrechen->text()) + 4 * metrics.averageCharWidth());
    lblText->setBuddy(barFortschritt);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(barFortschritt);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmFortschritt::cmdAbbrechen_Click);
    m_refresh->setInterval(kRefreshEvery);
    connect(m_refresh, &QTimer::timeout, this, &frmFortschritt::Refresh);
    m_refresh->start();
    Refresh();
}

void frmFortschritt::Refresh()
{
    const qint64 total = m_progress.total.load(std::memory_order_relaxed);
    if (total <= 0) {
        if (barFortschritt->maximum() != 0)
            barFortschritt->setRange(0, 0); // busy: nothing to measure against
        return;
    }
    if (barFortschritt->maximum() != kBarSteps)
        barFortschritt->setRange(0, kBarSteps);
    const qint64 done = std::clamp<qint64>(m_progress.done.load(std::memory_order_relaxed), 0, total);
    barFortschritt->setValue(int(done * kBarSteps / total));
}

void frmFortschritt::cmdAbbrechen_Click()
{
    m_progress.cancelled = true;
    cmdAbbrechen->setEnabled(false);
}

void frmFortschritt::reject()
{
    cmdAbbrechen_Click();
}

void frmFortschritt::closeEvent(QCloseEvent *event)
{
    event->ignore();
    cmdAbbrechen_Click();
}

void SetBackgroundWindowResponder(BackgroundWindowResponder r)
{
    g_responder = std::move(r);
}

void SetBackgroundDelayForTesting(int ms)
{
    g_delay = ms;
}

// --- The work -----------------------------------------------------------------------------

OverridePointer::OverridePointer(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(shape);
}

OverridePointer::~OverridePointer()
{
    QGuiApplication::restoreOverrideCursor();
}

PaintingHold::PaintingHold()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PaintingHold::~PaintingHold()
{
    Release();
}

bool PaintingHold::eventFilter(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest || !receiver->isWidgetType())
        return false;
    // Asked again once released: the window's painting waits for it.
    auto *window = static_cast<QWidget *>(receiver);
    if (std::find(m_held.begin(), m_held.end(), window) == m_held.end())
        m_held.push_back(window);
    return true;
}

void PaintingHold::Release()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (m_released || !app)
        return;
    m_released = true;
    app->removeEventFilter(this);
    for (const QPointer<QWidget> &w : m_held) {
        if (w)
            QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
    m_held.clear();
}

BackgroundOutcome RunInBackground(QWidget *owner, const QString &title, const QString &text,
                                  const std::function<void(BackgroundProgress &)> &work, PaintingHold *hold)
{
    BackgroundProgress progress;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work(progress);
        return BackgroundOutcome::Done;
    }

    // Everything the wait needs is made before the work starts: from then on
    // nothing here may fail before the work has ended.
    QAbstractEventDispatcher *dispatcher = QThread::currentThread()->eventDispatcher();
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    InputBlocker blocker;
    std::unique_ptr<frmFortschritt> window;
    std::unique_ptr<OverridePointer> pointer; // the busy pointer with an arrow: the window takes a click
    std::mutex lock;
    bool ended = false;
    std::exception_ptr failure;
    const auto hasEnded = [&] {
        const std::lock_guard guard(lock);
        return ended;
    };
    const int ms = g_delay >= 0 ? g_delay : kDefaultDelay;
    const auto showWindow = [&] {
        // No delay (a test's) shows the window whatever the work has done meanwhile.
        if (ms > 0 && hasEnded())
            return;
        if (hold)
            hold->Release();
        try {
            QWidget *parent = owner ? owner->window() : QApplication::activeWindow();
            window = std::make_unique<frmFortschritt>(parent, title, text, progress);
            blocker.allowed = window.get();
            pointer = std::make_unique<OverridePointer>(Qt::BusyCursor);
            window->show();
        } catch (...) {
            return; // no memory for the window: the work goes on without it
        }
        if (g_responder)
            g_responder(*window);
    };
    QObject::connect(&delay, &QTimer::timeout, &loop, showWindow);
    // The work's end and its calls to this thread each wake the wait; the
    // wait also looks again now and then, so that a wake-up the platform
    // lost (seen under Wine) costs a moment instead of the program.
    QTimer lookAgain;
    lookAgain.setInterval(kLookAgainEvery);

    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work(progress);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                const std::lock_guard guard(lock);
                ended = true;
            }
            // An event ends the windows' thread's wait; the wake-up alone
            // does it without memory.
            try {
                QMetaObject::invokeMethod(&loop, [] {}, Qt::QueuedConnection);
            } catch (...) {
            }
            dispatcher->wakeUp();
        });
    } catch (...) {
        work(progress); // no thread to be had: the windows wait
        return progress.cancelled ? BackgroundOutcome::Cancelled : BackgroundOutcome::Done;
    }

    app->installEventFilter(&blocker);
    lookAgain.start();
    if (ms == 0)
        showWindow();
    else
        delay.start(ms);
    while (!hasEnded())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    lookAgain.stop();
    delay.stop();
    app->removeEventFilter(&blocker);
    window.reset();
    pointer.reset();

    if (progress.cancelled)
        return BackgroundOutcome::Cancelled;
    if (failure)
        std::rethrow_exception(failure);
    return BackgroundOutcome::Done;
}

void RunOnWindowsThread(const std::function<void()> &f)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                f();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

struct WindowsThreadCall::State
{
    std::function<void()> f;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;

    void run()
    {
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard guard(lock);
            done = true;
        }
        ended.notify_all();
    }
};

WindowsThreadCall::WindowsThreadCall(std::function<void()> f)
    : d(std::make_shared<State>())
{
    d->f = std::move(f);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        d->run();
        return;
    }
    // The state is shared with the call: it stays until both are done with it.
    if (!QMetaObject::invokeMethod(app, [state = d] { state->run(); }, Qt::QueuedConnection))
        throw std::bad_alloc(); // nothing posted: no memory for the event
}

WindowsThreadCall::~WindowsThreadCall()
{
    std::unique_lock guard(d->lock);
    d->ended.wait(guard, [this] { return d->done; });
}

void WindowsThreadCall::Wait()
{
    {
        std::unique_lock guard(d->lock);
        d->ended.wait(guard, [this] { return d->done; });
    }
    if (d->failure)
        std::rethrow_exception(std::exchange(d->failure, nullptr));
}
