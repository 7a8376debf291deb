#pragma once

// Stands in for the person at the screen: answers the message boxes and the
// file dialog from queues and records what was asked.

#include "vb/filedialog.h"
#include "vb/msgbox.h"

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace QfTest {

struct MsgCall
{
    QString prompt;
    int style;
    QString title;
    bool busyPointer;
};

struct Person
{
    std::deque<int> answers;
    std::deque<QString> files;
    QList<MsgCall> boxes;
    int fileDialogs = 0;
    QStringList fileDialogTitles;

    void install()
    {
        SetMsgBoxResponder([this](const QString &prompt, int style, const QString &title) {
            boxes.append({prompt, style, title, QGuiApplication::overrideCursor() != nullptr});
            if (answers.empty())
                return style == 16 ? int(vbOK) : int(vbCancel);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        CommonDialog::SetResponder([this](const CommonDialog &dlg) {
            ++fileDialogs;
            fileDialogTitles << dlg.DialogTitle;
            if (files.empty())
                return QString();
            const QString f = files.front();
            files.pop_front();
            return f;
        });
    }

    // The boxes that reported a failed import.
    int failures() const
    {
        int n = 0;
        for (const MsgCall &c : boxes)
            n += c.title == QStringLiteral("Fehler beim Importieren") ? 1 : 0;
        return n;
    }
};

// The boxes that were not failure reports.
inline int Questions(const Person &p)
{
    return int(p.boxes.size()) - p.failures();
}

} // namespace QfTest
