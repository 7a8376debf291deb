/*
 * Turns a numeric style into a message box and the pressed button into a numeric result; a stored
 * responder, when set, answers first and no box is built.
 */
#include "vb/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
MsgBoxResponder g_msgResponder;
}

void SetMsgBoxResponder(MsgBoxResponder r)
{
    g_msgResponder = std::move(r);
}

int MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (g_msgResponder)
        return g_msgResponder(prompt, style, title);
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // CR LF pairs are replaced first: taking single CRs first would make two line breaks of each
    // pair.
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    // The icon is one number in bits 4 to 6, not separate flags, since 48 has the bits of both 16
    // and 32. Style 35 gives 35 & 0x70 = 32, the question icon, and 35 & 0x7 = 3, the three
    // buttons.
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((style & 0x7) == vbYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Access keys as the desktop's own German boxes have them.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
        box.setDefaultButton(QMessageBox::Yes);
        // Leaving the box by Escape gives vbCancel here, but vbOK in the one-button box.
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    case QMessageBox::Cancel: return vbCancel;
    default: return vbOK;
    }
}
