#include "import/fileimport.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/callread.h"
#include "vb/error.h"
#include "vb/filename.h"
#include "vb/msgbox.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <utility>

QStringList CommandLinePaths(const QStringList &arguments)
{
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a.isEmpty())
            continue;
        // By the text alone: Qt's own absolute path goes through the system's
        // bytes and back, which loses a name's bytes that are no UTF-8.
        paths << QDir::cleanPath(QDir::isAbsolutePath(a) ? a : QDir::currentPath() + QLatin1Char('/') + a);
    }
    return paths;
}

QStringList CommandLinePaths(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromNativeName(QByteArrayView(argv[i]));
    return CommandLinePaths(arguments);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return CommandLinePaths(QCoreApplication::arguments());
#endif
}

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("„") + ShownPath(path) + QStringLiteral("“");
}

const QString kNothingImported = QStringLiteral(" Es wurde nichts importiert.");

} // namespace

QString GivenPathProblem(const QString &path)
{
    const QString shown = quoted(path);
    const NativeFileInfo info = StatPath(path);
    if (!info.exists)
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" gibt es nicht.") + kNothingImported;
    if (info.isDir)
        return shown + QStringLiteral(" ist ein Ordner und keine Datei.") + kNothingImported;
    // A pipe or a device would never end or never begin.
    if (!info.isFile)
        return shown + QStringLiteral(" ist keine gewöhnliche Datei.") + kNothingImported;
    if (info.size > CallListFile::MaxBytes) {
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist zu groß. Importiert werden Dateien bis ")
               + QString::number(CallListFile::MaxBytes >> 30) + QStringLiteral(" GiB.") + kNothingImported;
    }
    try {
        CallListSource probe;
        probe.Open(path);
    } catch (const VbError &) {
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" lässt sich nicht lesen.") + kNothingImported;
    }
    return {};
}

QString GivenFileRefusal(const QString &path, GivenFault fault, qint64 line)
{
    const QString shown = quoted(path);
    const QString at = QString::number(line);
    QString why;
    switch (fault) {
    case GivenFault::Unreadable: {
        const QString problem = GivenPathProblem(path);
        if (!problem.isEmpty())
            return problem;
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" lässt sich nicht lesen.");
        break;
    }
    case GivenFault::EndsBeforeCalls:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist keine Gesprächsliste von PhoneMaster: "
                                                                   "Sie endet vor Zeile 4, der ersten Gesprächszeile.");
        break;
    case GivenFault::NoCallLine:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist keine Gesprächsliste von PhoneMaster: Zeile ")
              + at + QStringLiteral(" ist keine Gesprächszeile.");
        break;
    case GivenFault::Duration:
        why = QStringLiteral("In Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" lässt sich die Dauer nicht lesen.");
        break;
    case GivenFault::SumAbove:
        why = QStringLiteral("Mit Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" käme die Summe über 32767 Minuten.");
        break;
    case GivenFault::SumBelow:
        why = QStringLiteral("Mit Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" käme die Summe unter -32768 Minuten.");
        break;
    case GivenFault::PeriodSumAbove:
        why = QStringLiteral("Mit der Datei ") + shown
              + QStringLiteral(" käme die Summe des Abrechnungszeitraums über 32767 Minuten.");
        break;
    case GivenFault::PeriodSumBelow:
        why = QStringLiteral("Mit der Datei ") + shown
              + QStringLiteral(" käme die Summe des Abrechnungszeitraums unter -32768 Minuten.");
        break;
    case GivenFault::NotWhole:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ließ sich nicht vollständig lesen.");
        break;
    }
    return why + kNothingImported;
}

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
        const QString problem = GivenPathProblem(path);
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
