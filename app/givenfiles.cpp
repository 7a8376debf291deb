#include "app/givenfiles.h"

#include "app/frmMain.h"
#include "import/fileimport.h"
#include "vb/backgroundwork.h"
#include "vb/filename.h"
#include "vb/msgbox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <utility>

void frmMain::ImportFiles(const QStringList &paths)
{
    m_importQueue << paths;
    // A message box of one import lets further drops arrive: they wait their turn.
    if (m_importingFiles)
        return;
    m_importingFiles = true;
    QPointer<frmMain> self(this);
    while (self && !m_importQueue.isEmpty()) {
        const QString path = m_importQueue.takeFirst();
        // A path that names no call list is refused before the run, which then
        // reads the file with the reader of every import and refuses it in
        // turn, rather than failing, when one of its lines would fail.
        // Looked at off the windows' thread: a slow file system shows the
        // progress window, and Abbrechen passes over this file.
        QString problem;
        const QString text =
            QStringLiteral("Die Gespräche aus \u201E%1\u201C werden gelesen.").arg(QFileInfo(path).fileName());
        if (RunInBackground(this, QStringLiteral("Importieren"), text,
                            [&](BackgroundProgress &) { problem = GivenPathProblem(path); })
            == BackgroundOutcome::Cancelled)
            continue;
        if (!self)
            return;
        if (!problem.isEmpty()) {
            MsgBox(problem, vbCritical, QStringLiteral("Fehler beim Importieren"), this);
            continue;
        }
        m_pendingImportPath = path;
        m_hasPendingImport = true;
        mnuQuick_Click();
        if (!self)
            return;
        m_hasPendingImport = false;
        m_pendingImportPath.clear();
    }
    if (self)
        m_importingFiles = false;
}

bool frmMain::TakePendingImport(QString &path)
{
    if (!m_hasPendingImport)
        return false;
    m_hasPendingImport = false;
    path = std::exchange(m_pendingImportPath, QString());
    return true;
}

namespace {

QStringList droppedFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
#ifdef Q_OS_UNIX
        // The address carries the name's bytes; Qt's own reading of them loses
        // those that are no UTF-8.
        if (url.host().isEmpty())
            path = PathFromNativeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
        if (!path.isEmpty())
            paths << path;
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
    target->installEventFilter(new FileDropFilter(target, main));
}
