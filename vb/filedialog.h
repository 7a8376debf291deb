#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class CommonDialog
{
public:
    QString DefaultExt;
    QString DialogTitle;
    QString Filter; // "Description|*.EXT"
    int Flags = 0;
    QString FileName;

    // Shows the dialog modally; FileName holds the chosen path, or stays empty
    // when the user cancels.
    void ShowOpen(QWidget *owner = nullptr);
    // The same for a file to write: FileName, when set, is offered as the
    // name; a file that exists is written over only once the user agrees, and
    // a name typed without an extension gets DefaultExt.
    void ShowSave(QWidget *owner = nullptr);
    // Whether the dialog shown last, or being shown, asks for a file to write.
    bool Saving() const { return m_saving; }
    // Filter as the dialog's list of name filters; each description is shown as is.
    QStringList NameFilters() const;

    // Tests answer in place of a person: the responder returns the path ("" = cancel).
    using Responder = std::function<QString(const CommonDialog &)>;
    static void SetResponder(Responder r);

private:
    bool m_saving = false;
};
