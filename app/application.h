#pragma once

#include <QApplication>
#include <QFont>

#include <functional>

// German locale and Qt's German texts, the program's names and style; shared by
// the program and the tests so both see the same behaviour.
void InitApplication(QApplication &app);

// The system's font where it is proportional, else the same size and weight in
// a proportional sans-serif family.
QFont ProportionalUiFont(const QFont &systemFont);

// The program's application: an error that no handler took would end the
// program with the open period's calls; at the event loop it is reported in
// an error box instead and the program goes on. The tests run on a plain
// QApplication, so there such an error still fails the test.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Delivers one event; an error escaping it is reported and the event counts as not handled.
bool DeliverGuarded(const std::function<bool()> &deliver);
