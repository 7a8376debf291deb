#include "about/sysinfo.h"

#include "vb/text.h"

#include <QDir>
#include <QStandardPaths>

namespace {

ProgramStarter &starter()
{
    static ProgramStarter s;
    return s;
}

SysInfoFinder &finder()
{
    static SysInfoFinder f;
    return f;
}

} // namespace

void StartSysInfoProgram(const QString &program, const QStringList &arguments, int style)
{
    if (starter())
        starter()(program, arguments, style);
    else
        StartProgram(program, arguments, style);
}

void SetProgramStarterForTesting(ProgramStarter s)
{
    starter() = std::move(s);
}

QString FindSysInfoProgram(const QStringList &searchPaths)
{
    // System-information viewers of the common Linux desktops, most specific first.
    static const QStringList programs = {
        QStringLiteral("hardinfo2"),
        QStringLiteral("hardinfo"),
        QStringLiteral("kinfocenter"),
    };
    // Only absolute folders: a relative entry of the PATH ("." or an empty one)
    // means whatever folder the program was started from, where anyone may have
    // put a program of that name.
    QStringList folders = searchPaths;
    if (folders.isEmpty())
        folders = qEnvironmentVariable("PATH").split(QDir::listSeparator());
    folders.removeIf([](const QString &folder) { return folder.isEmpty() || QDir::isRelativePath(folder); });
    if (folders.isEmpty())
        return {};
    for (const QString &name : programs) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString SysInfoFallback()
{
    if (finder())
        return finder()();
#ifdef Q_OS_WIN
    return {};
#else
    return FindSysInfoProgram();
#endif
}

void SetSysInfoFinderForTesting(SysInfoFinder f)
{
    finder() = std::move(f);
}
