#pragma once

#include <QtCore/qnamespace.h>

#include <functional>

class QWidget;

// Shows the window modally, owned by owner, and returns when it is hidden or
// destroyed. A responder set by a test is called instead of waiting for a person;
// it acts on the shown window (clicks, typing) and returns.
void ShowModal(QWidget *window, QWidget *owner);
using ModalResponder = std::function<void(QWidget *window)>;
void SetModalResponder(ModalResponder r);

// The window flags of a fixed-size dialog: a title bar without minimise or
// maximise, with a close button unless the dialog is left by its own buttons only.
enum class TitleButtons { Close, None };
Qt::WindowFlags FixedDialogFlags(TitleButtons buttons = TitleButtons::Close);
