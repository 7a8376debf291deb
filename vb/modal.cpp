/*
 * Holds the caller until a window is hidden or destroyed, by one of three routes: a stored
 * responder acts on the shown window and returns, a QDialog runs its own exec(), and another
 * widget waits in a local event loop ended by HideWatcher or the destroyed signal.
 */
#include "vb/modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace {
ModalResponder g_modalResponder;
}

void SetModalResponder(ModalResponder r)
{
    g_modalResponder = std::move(r);
}

namespace {

// Ends a wait when the watched window is hidden.
class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QEventLoop &loop)
        : m_loop(loop)
    {
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

void ShowModal(QWidget *window, QWidget *owner)
{
    QPointer<QWidget> w(window);
    // exec() of a window that is already showing is not modal.
    if (window->isVisible())
        window->hide();
    // This setParent() replaces the window flags, so the present ones are passed on; Qt::Dialog
    // keeps the window top-level despite its parent.
    if (owner && window->parentWidget() != owner)
        window->setParent(owner, window->windowFlags() | Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    if (g_modalResponder) {
        window->show();
        g_modalResponder(window);
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        dlg->exec();
        return;
    }
    QEventLoop loop;
    HideWatcher watcher(loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The window may hide or be deleted during show(). A quit() before exec() has no effect, so
    // the loop is entered only while the window is still visible.
    window->show();
    if (w && w->isVisible())
        loop.exec();
    if (w)
        w->removeEventFilter(&watcher);
}

Qt::WindowFlags FixedDialogFlags(TitleButtons buttons)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons == TitleButtons::Close)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}
