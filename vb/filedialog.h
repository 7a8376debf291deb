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

    // Shows the dialog modally; FileName holds the chosen path (TypedFile of
    // what was typed), or stays empty when the user cancels.
    void ShowOpen(QWidget *owner = nullptr);
    // The same for a file to write: FileName, when set, is offered as the
    // name; a file that exists is written over only once the user agrees, and
    // a name typed without an extension gets DefaultExt.
    void ShowSave(QWidget *owner = nullptr);
    // Whether the dialog shown last, or being shown, asks for a file to write.
    bool Saving() const { return m_saving; }
    // Filter as the dialog's list of name filters; each description is shown as is.
    QStringList NameFilters() const;
    // The file a typed name stands for: the name as typed when there is one;
    // else, for a name without an extension, the name with DefaultExt in upper
    // and then in lower case; else the first file of the folder whose name is
    // the name typed (then with DefaultExt) whatever the case of its letters,
    // so that "november" finds the device's "NOVEMBER.TXT" on a file system
    // that tells cases apart; else the name with DefaultExt added, as the
    // dialog adds it.
    QString TypedFile(const QString &typed) const;

    // Tests answer in place of a person: the responder returns the path ("" = cancel).
    using Responder = std::function<QString(const CommonDialog &)>;
    static void SetResponder(Responder r);

private:
    bool m_saving = false;
};
