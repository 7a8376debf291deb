#include "vb/filedialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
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

namespace {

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

} // namespace

void CommonDialog::ShowOpen(QWidget *owner)
{
    m_saving = false;
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    QFileDialog dlg(owner, DialogTitle);
    // Qt's own dialog matches the patterns without regard to case, so a file
    // "anrufe.txt" is offered under "*.TXT"; the desktops' dialogs on Linux do not.
#ifndef Q_OS_WIN
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setProxyModel(new GermanFileDetails(&dlg));
#endif
    dlg.setNameFilters(NameFilters());
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(DefaultExt);
    dlg.setOption(QFileDialog::ReadOnly, true);
    QPointer<QFileDialog> guard(&dlg);
    const bool chosen = dlg.exec() == QDialog::Accepted && guard && !dlg.selectedFiles().isEmpty();
    FileName = chosen ? dlg.selectedFiles().first() : QString();
}

void CommonDialog::ShowSave(QWidget *owner)
{
    m_saving = true;
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    QFileDialog dlg(owner, DialogTitle);
#ifndef Q_OS_WIN
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setProxyModel(new GermanFileDetails(&dlg));
#endif
    dlg.setNameFilters(NameFilters());
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dlg.selectFile(FileName);
    QPointer<QFileDialog> guard(&dlg);
    const bool chosen = dlg.exec() == QDialog::Accepted && guard && !dlg.selectedFiles().isEmpty();
    FileName = chosen ? dlg.selectedFiles().first() : QString();
}
