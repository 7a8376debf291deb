#include "vb/filedialog.h"

#include "vb/filename.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

namespace {
CommonDialog::Responder g_fileResponder;
}

void CommonDialog::SetResponder(Responder r)
{
    g_fileResponder = std::move(r);
}

QStringList CommonDialog::NameFilters() const
{
    // "Description|pattern|Description|pattern": the description is shown as it
    // is (it names its pattern itself); patterns match whatever the case.
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        if (!description.endsWith(QLatin1Char(')')))
            description += QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters << description;
    }
    if (filters.isEmpty() && !Filter.isEmpty())
        filters << Filter;
    return filters;
}

QString CommonDialog::TypedFile(const QString &typed) const
{
    if (typed.isEmpty() || DefaultExt.isEmpty() || StatPath(typed).exists)
        return typed;
    const QFileInfo info(typed);
    const bool hasExt = info.fileName().contains(QLatin1Char('.'));
    if (!hasExt) {
        for (const QString &ext : {DefaultExt.toUpper(), DefaultExt.toLower()}) {
            const QString named = typed + QLatin1Char('.') + ext;
            if (StatPath(named).exists)
                return named;
        }
    }
    // On a file system that tells cases apart, the name as the system the
    // device's files come from finds it, whatever the case of its letters.
    const QString folder = info.path();
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::Name);
    QStringList wanted{info.fileName()};
    if (!hasExt)
        wanted << info.fileName() + QLatin1Char('.') + DefaultExt;
    for (const QString &name : wanted) {
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return QDir(folder).filePath(entry);
        }
    }
    return hasExt ? typed : typed + QLatin1Char('.') + DefaultExt;
}

namespace {

// Qt's own file dialog takes a typed name without an extension with the
// default one added, in the case it is given: the name goes through
// TypedFile instead, before the dialog checks that the file is there.
class OpenDialog : public QFileDialog
{
public:
    OpenDialog(QWidget *owner, const QString &title, const CommonDialog &common)
        : QFileDialog(owner, title)
        , m_common(common)
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !files.first().isEmpty()) {
            const QString file = m_common.TypedFile(files.first());
            // In the name box, which the dialog reads again: selectFile leaves
            // a box with the keyboard focus as it is.
            auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (file != files.first() && name)
                name->setText(file);
        }
        QFileDialog::accept();
    }

private:
    const CommonDialog m_common; // a copy: the dialog may outlive the caller's
};

// Qt's own file dialog writes sizes and dates in the system's locale; the
// program speaks German whatever the system is set to.
class GermanFileDetails : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        if (index.column() == 3)
            return german.toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return german.formattedDataSize(files->size(source));
    }
};

// Letting a file dialog go writes down the folders it has seen, a file synced
// to disk, and stops its reading of the folder: with an owner, that waits
// until the program is back at its event loop, after the caller has done its
// work with the answer (an import shows its calls first).
void Release(QFileDialog *dlg, QWidget *owner)
{
    if (owner)
        dlg->deleteLater();
    else
        delete dlg;
}

} // namespace

void CommonDialog::ShowOpen(QWidget *owner)
{
    m_saving = false;
    if (g_fileResponder) {
        FileName = TypedFile(g_fileResponder(*this));
        return;
    }
    auto *dlg = new OpenDialog(owner, DialogTitle, *this);
    // Qt's own dialog matches the patterns without regard to case, so a file
    // "anrufe.txt" is offered under "*.TXT"; the desktops' dialogs on Linux do not.
#ifndef Q_OS_WIN
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setProxyModel(new GermanFileDetails(dlg));
#endif
    dlg->setNameFilters(NameFilters());
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
#ifdef Q_OS_WIN
    // The system's own dialog adds the extension itself; its file names have no case.
    dlg->setDefaultSuffix(DefaultExt);
#endif
    dlg->setOption(QFileDialog::ReadOnly, true);
    QPointer<QFileDialog> guard(dlg);
    const bool chosen = dlg->exec() == QDialog::Accepted && guard && !dlg->selectedFiles().isEmpty();
    FileName = chosen ? dlg->selectedFiles().first() : QString();
    if (guard)
        Release(dlg, owner);
}

void CommonDialog::ShowSave(QWidget *owner)
{
    m_saving = true;
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    auto *dlg = new QFileDialog(owner, DialogTitle);
#ifndef Q_OS_WIN
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setProxyModel(new GermanFileDetails(dlg));
#endif
    dlg->setNameFilters(NameFilters());
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dlg->selectFile(FileName);
    QPointer<QFileDialog> guard(dlg);
    const bool chosen = dlg->exec() == QDialog::Accepted && guard && !dlg->selectedFiles().isEmpty();
    FileName = chosen ? dlg->selectedFiles().first() : QString();
    if (guard)
        Release(dlg, owner);
}
