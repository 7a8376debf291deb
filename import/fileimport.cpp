/*
 * Makes the paths named on the command line absolute and words, in German, why a call list given
 * by name is not imported. The path functions and the message functions do not call each other.
 * GivenPathProblem asks the file system about a path before any call is read, and GivenFileRefusal
 * turns a fault found during a run into text, going back to GivenPathProblem when the file could
 * not be opened. No state is kept between calls, and the caller shows the texts.
 */
#include "import/fileimport.h"

#include "import/calllist.h"
#include "import/callread.h"
#include "vb/error.h"
#include "vb/filename.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>


QStringList CommandLinePaths(const QStringList &arguments)
{
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Off Windows an empty argument would otherwise become the current folder itself.
        if (a.isEmpty())
            continue;
#ifdef Q_OS_WIN
        // Qt's absolute path: one from the root gets the current drive, one
        // relative to a drive ("D:b") that drive's current folder.
        paths << QDir::cleanPath(QFileInfo(a).absoluteFilePath());
#else
        // By the text alone: Qt's own absolute path goes through the system's
        // bytes and back, which loses a name's bytes that are no UTF-8.
        paths << QDir::cleanPath(QDir::isAbsolutePath(a) ? a : QDir::currentPath() + QLatin1Char('/') + a);
#endif
    }
    return paths;
}

QStringList CommandLinePaths(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    QStringList arguments;
    // The program's name at index 0 is converted too, because the other overload skips the first
    // entry.
    for (int i = 0; i < argc; ++i)
        arguments << PathFromNativeName(QByteArrayView(argv[i]));
    return CommandLinePaths(arguments);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // Qt has these arguments only once the application object exists, so call this after it is
    // made.
    return CommandLinePaths(QCoreApplication::arguments());
#endif
}

namespace {

QString quoted(const QString &path)
{
    return QStringLiteral("„") + ShownPath(path) + QStringLiteral("“");
}

const QString kNothingImported = QStringLiteral(" Es wurde nichts importiert.");

} // namespace

QString GivenPathProblem(const QString &path)
{
    const QString shown = quoted(path);
    const NativeFileInfo info = StatPath(path);
    if (!info.exists)
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" gibt es nicht.") + kNothingImported;
    // Asked before isFile, since a folder is no regular file either and would get the vaguer
    // message.
    if (info.isDir)
        return shown + QStringLiteral(" ist ein Ordner und keine Datei.") + kNothingImported;
    // A pipe or a device would never end or never begin.
    if (!info.isFile)
        return shown + QStringLiteral(" ist keine gewöhnliche Datei.") + kNothingImported;
    if (info.size > CallListFile::MaxBytes) {
        // The shift turns bytes into whole GiB, rounding down: 2147483648 >> 30 gives 2.
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist zu groß. Importiert werden Dateien bis ")
               + QString::number(CallListFile::MaxBytes >> 30) + QStringLiteral(" GiB.") + kNothingImported;
    }
    try {
        // Opened only to see whether it throws; the import opens the file again with its own
        // source.
        CallListSource probe;
        probe.Open(path);
    } catch (const VbError &) {
        return QStringLiteral("Die Datei ") + shown + QStringLiteral(" lässt sich nicht lesen.") + kNothingImported;
    }
    return {};
}

QString GivenFileRefusal(const QString &path, GivenFault fault, qint64 line)
{
    const QString shown = quoted(path);
    const QString at = QString::number(line);
    QString why;
    switch (fault) {
    case GivenFault::Unreadable: {
        const QString problem = GivenPathProblem(path);
        // Returned at once because this text already ends with kNothingImported, which the last
        // line would add again.
        if (!problem.isEmpty())
            return problem;
        // Reached when the path passes every test now although opening it failed earlier in the
        // run.
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" lässt sich nicht lesen.");
        break;
    }
    case GivenFault::EndsBeforeCalls:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist keine Gesprächsliste von PhoneMaster: "
                                                                   "Sie endet vor Zeile 4, der ersten Gesprächszeile.");
        break;
    case GivenFault::NoCallLine:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ist keine Gesprächsliste von PhoneMaster: Zeile ")
              + at + QStringLiteral(" ist keine Gesprächszeile.");
        break;
    case GivenFault::Duration:
        why = QStringLiteral("In Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" lässt sich die Dauer nicht lesen.");
        break;
    case GivenFault::SumAbove:
        why = QStringLiteral("Mit Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" käme die Summe über 32767 Minuten.");
        break;
    case GivenFault::SumBelow:
        why = QStringLiteral("Mit Zeile ") + at + QStringLiteral(" der Datei ") + shown
              + QStringLiteral(" käme die Summe unter -32768 Minuten.");
        break;
    // The new rows alone stay in range here and the rows already in the window push the sum out,
    // so no line of the file can be named.
    case GivenFault::PeriodSumAbove:
        why = QStringLiteral("Mit der Datei ") + shown
              + QStringLiteral(" käme die Summe des Abrechnungszeitraums über 32767 Minuten.");
        break;
    case GivenFault::PeriodSumBelow:
        why = QStringLiteral("Mit der Datei ") + shown
              + QStringLiteral(" käme die Summe des Abrechnungszeitraums unter -32768 Minuten.");
        break;
    // Also the fallback when the search for the failing call finds none.
    case GivenFault::NotWhole:
        why = QStringLiteral("Die Datei ") + shown + QStringLiteral(" ließ sich nicht vollständig lesen.");
        break;
    }
    return why + kNothingImported;
}
