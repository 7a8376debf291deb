#include "vb/filedialog.h"

#include <QDialog>
#include <QFileDialog>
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

void CommonDialog::ShowOpen(QWidget *owner)
{
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    QFileDialog dlg(owner, DialogTitle);
    // Qt's own dialog matches the patterns without regard to case, so a file
    // "anrufe.txt" is offered under "*.TXT"; the desktops' dialogs on Linux do not.
#ifndef Q_OS_WIN
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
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
