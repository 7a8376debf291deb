#pragma once

// Call lists that come without the file dialog: paths on the command line and
// files dropped on a window (app/givenfiles.h). Each is imported by a
// QuickImport, as if it had been chosen in the import's file dialog.

#include <QString>
#include <QStringList>

// The paths named on the command line (the program's own name left out),
// made absolute against the folder the program was started in.
QStringList CommandLinePaths(const QStringList &arguments);

// The same from the program's arguments as the system gives them: names that
// are no UTF-8 keep their bytes (vb/filename.h).
QStringList CommandLinePaths(int argc, char **argv);

// Why the path cannot be imported, in German and naming it; empty when it
// names a regular file, no larger than a call list may be, that opens for reading.
QString GivenPathProblem(const QString &path);

// Why a call list given by name would make the import fail, for its own message
// in place of the general failure: the file is refused and nothing changes.
enum class GivenFault {
    Unreadable,      // the path, opened when the run began (GivenPathProblem, else unreadable)
    EndsBeforeCalls, // fewer than four lines
    NoCallLine,      // a line whose date or units do not convert
    Duration,        // a counted call's duration that gives no minutes
    SumAbove,        // the sum of the minutes would go above 32767 at the line
    SumBelow,        // or below -32768
    PeriodSumAbove,  // the same with the rows the period window holds already
    PeriodSumBelow,
    NotWhole,        // the file could not be read to its end
};
// The German message; line is the file's line (1-based) where it names one.
QString GivenFileRefusal(const QString &path, GivenFault fault, qint64 line = 0);
