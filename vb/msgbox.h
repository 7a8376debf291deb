/*
 * Declares a message box with integer styles and results, and its replaceable responder.
 */
#pragma once

#include <QString>

#include <functional>

class QWidget;

// One button value and one icon value add up to a style: 3 + 32 = 35.
enum VbMsgBox : int {
    vbOKOnly = 0,
    vbYesNoCancel = 3,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum VbMsgResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Styles 16, 35 and 64; German buttons; returns 1, 6, 7 or 2.
int MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner = nullptr);
using MsgBoxResponder = std::function<int(const QString &prompt, int style, const QString &title)>;
void SetMsgBoxResponder(MsgBoxResponder r);
