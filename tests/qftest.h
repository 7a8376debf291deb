/*
 * The generated main puts a temporary folder's path into a string shared through settingsFolder(),
 * then points both XDG_CONFIG_HOME and Qt's INI user path at it before the application and the
 * test object exist. ClearSettingsStore() works on that same path, so it may run only after main
 * has set it.
 */
#pragma once

// Test main for every test program: headless, German, and a settings store of
// its own in a temporary folder, so no test ever touches the user's settings.

#include "app/application.h"
#include "period/verlaufdata.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace QfTest {

// Empty until main assigns it; QDir takes an empty path as the current directory, which a clear
// would then delete.
inline QString &settingsFolder()
{
    static QString path;
    return path;
}

// Empties the temporary settings store.
inline void ClearSettingsStore()
{
    QDir(settingsFolder()).removeRecursively();
    QDir().mkpath(settingsFolder());
    // Resolves to QuotaFon/QuotaFon.ini below the folder. Qt can still hold values of a deleted
    // file in memory, so clear() drops those too.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QuotaFon"), QStringLiteral("QuotaFon"));
    s.clear();
    s.sync();
}

} // namespace QfTest

// QT_QPA_PLATFORM must be set before QApplication, whose constructor loads the platform plugin; a
// value already set wins. settingsDir is declared before app, so the folder outlives it.
#define QF_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                             \
        QTemporaryDir settingsDir;                                                                \
        QfTest::settingsFolder() = settingsDir.path();                                            \
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());                             \
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());      \
        QApplication app(argc, argv);                                                             \
        InitApplication(app);                                                                     \
        SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));                          \
        TestObject tc;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
