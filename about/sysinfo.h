#pragma once

// What the About dialog's system-information launcher starts, and where it
// looks for a system-information program on a platform without the registry
// entries. Both are replaceable so that tests see what would be started.

#include <QString>
#include <QStringList>

#include <functional>

// Starts the program as StartProgram does (no shell), or hands it to the test's starter.
void StartSysInfoProgram(const QString &program, const QStringList &arguments, int style);
using ProgramStarter = std::function<void(const QString &program, const QStringList &arguments, int style)>;
// An empty starter returns to StartProgram.
void SetProgramStarterForTesting(ProgramStarter starter);

// The first of the known system-information programs found in searchPaths (the
// PATH when empty), or empty text. Relative folders are never searched.
QString FindSysInfoProgram(const QStringList &searchPaths = {});
// The program the launcher falls back to once both registry lookups have
// failed: none on Windows, elsewhere the one FindSysInfoProgram finds.
QString SysInfoFallback();
using SysInfoFinder = std::function<QString()>;
// An empty finder returns to the PATH lookup.
void SetSysInfoFinderForTesting(SysInfoFinder finder);
