/*
 * Turns file paths, from program arguments or from files dropped on a widget, into import runs of
 * the main window, one after another. Dropped paths reach ImportFiles through a zero timer and
 * join a queue there. Each file is read completely first; a failure is shown in a message box and
 * the queue goes on, while a success is parked in the pending members before mnuQuick_Click runs.
 * TakePendingImport hands that path and its bytes out once.
 */
#include "import/fileimport.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "vb/error.h"
#include "vb/msgbox.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <new>

// Starts at 1 because argument 0 is the program itself. Relative paths are resolved against the
// working directory at the time of the call.
QStringList CommandLinePaths(const QStringList &arguments)
{
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].isEmpty())
            paths << QFileInfo(arguments[i]).absoluteFilePath();
    }
    return paths;
}

// Returns the message to show, or an empty string on success. data is cleared first, so a path
// that fails the checks leaves no bytes of an earlier file in it.
QString ReadImportFile(const QString &path, QByteArray &data)
{
    data.clear();
    const QString shown = QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“");
    const QString nothing = QStringLiteral(" Es wurde nichts importiert.");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" gibt es nicht.") + nothing;
    if (info.isDir())
        return shown + QStringLiteral(" ist ein Ordner und keine Datei.") + nothing;
    // A pipe or a device would never end or never begin.
    if (!info.isFile())
        return shown + QStringLiteral(" ist keine gewöhnliche Datei.") + nothing;
    // Read here, with the reader of the import, so that a file that goes away
    // or cannot be read is reported before the import run begins.
    try {
        // The busy pointer while a file is read, as in the import run; gone
        // before any message.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Leaving the try block by an exception runs this too, before the handler builds its
        // message.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        CallListFile file(path);
        data = file.Buffer();
    } catch (const VbError &) {
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" lässt sich nicht lesen.") + nothing;
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist zu groß.") + nothing;
    }
    return {};
}

void frmMain::ImportFiles(const QStringList &paths)
{
    // Queued before the check below: with A importing and B waiting, a drop of C returns at once,
    // and the outer loop takes B, then C.
    m_importQueue << paths;
    // A message box of one import lets further drops arrive: they wait their turn.
    if (m_importingFiles)
        return;
    m_importingFiles = true;
    // The message box and the import can run events in which the window is destroyed, so self is
    // tested before members are touched again.
    QPointer<frmMain> self(this);
    while (self && !m_importQueue.isEmpty()) {
        const QString path = m_importQueue.takeFirst();
        QByteArray data;
        const QString problem = ReadImportFile(path, data);
        if (!problem.isEmpty()) {
            MsgBox(problem, vbCritical, QStringLiteral("Fehler beim Importieren"), this);
            continue;
        }
        m_pendingImportPath = path;
        m_pendingImportData = data;
        m_hasPendingImport = true;
        mnuQuick_Click();
        if (!self)
            return;
        // Cleared even if the run never took the file, so that a later import cannot pick up stale
        // data.
        m_hasPendingImport = false;
        m_pendingImportPath.clear();
        m_pendingImportData.clear();
    }
    if (self)
        m_importingFiles = false;
}

// Leaves both arguments untouched when nothing is pending; a second call for the same file gives
// false.
bool frmMain::TakePendingImport(QString &path, QByteArray &data)
{
    if (!m_hasPendingImport)
        return false;
    m_hasPendingImport = false;
    path = std::exchange(m_pendingImportPath, QString());
    data = std::exchange(m_pendingImportData, QByteArray());
    return true;
}

namespace {

QStringList droppedFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // A mixed drop keeps its local files and passes over other URLs.
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

class FileDropFilter : public QObject
{
public:
    FileDropFilter(QWidget *target, frmMain &main)
        : QObject(target)
        , m_main(&main)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (droppedFiles(drag->mimeData()).isEmpty())
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = droppedFiles(drop->mimeData());
            if (paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drop has finished: the imports may show dialogs.
            QPointer<frmMain> main = m_main;
            // With the window as context, the call is dropped if the window goes first; paths is
            // captured by value because the event is gone by then.
            QTimer::singleShot(0, main, [main, paths] {
                if (main)
                    main->ImportFiles(paths);
            });
            return true;
        }
        default:
            return false;
        }
    }

private:
    QPointer<frmMain> m_main;
};

} // namespace

void AcceptFileDrops(QWidget *target, frmMain &main)
{
    target->setAcceptDrops(true);
    // The target owns the filter as its parent, so the filter lives as long as the widget.
    target->installEventFilter(new FileDropFilter(target, main));
}
