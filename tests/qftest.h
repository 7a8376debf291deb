#pragma once

// Test main for every test program: headless, German, and a settings store of
// its own in a temporary folder (on Windows a registry key of its own), so no
// test ever touches the user's settings.

#include "app/application.h"
#include "period/verlaufdata.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace QfTest {

inline QString &settingsFolder()
{
    static QString path;
    return path;
}

// The key under HKEY_CURRENT_USER that stands in for "Software" in this test
// program's registry store (Windows), as settingsRoot names it.
inline QString registryRoot()
{
    return QStringLiteral("Software\\QuotaFon Tests\\%1").arg(QCoreApplication::applicationPid());
}

// Where the test's stores live: the temporary folder, or on Windows a registry
// key of the test's own, never the user's.
inline QString settingsRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\") + registryRoot();
#else
    return settingsFolder();
#endif
}

// Removes the test's registry key at the end (the folder goes by itself).
inline void RemoveSettingsRoot()
{
#ifdef Q_OS_WIN
    QSettings tests(QStringLiteral("HKEY_CURRENT_USER\\Software\\QuotaFon Tests"), QSettings::NativeFormat);
    tests.remove(QString::number(QCoreApplication::applicationPid()));
    tests.sync();
#endif
}

// Empties the temporary settings store.
inline void ClearSettingsStore()
{
#ifdef Q_OS_WIN
    {
        QSettings reg(settingsRoot(), QSettings::NativeFormat);
        reg.clear();
        reg.sync();
    }
#endif
    QDir(settingsFolder()).removeRecursively();
    QDir().mkpath(settingsFolder());
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QuotaFon"), QStringLiteral("QuotaFon"));
    s.clear();
    s.sync();
}

// Whether the program runs under Wine, whose test prefix gives Qt no font with
// Arial's widths: the tests that measure captions skip themselves there.
inline bool UnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
} // namespace QfTest

// A test of something Windows does not have (named pipes, symbolic links, the
// INI store's file) skips itself there, saying why.
#ifdef Q_OS_WIN
#define QF_SKIP_ON_WINDOWS(reason) QSKIP(reason)
#else
#define QF_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// Two paths that name the same file: Windows' file names have no case.
#ifdef Q_OS_WIN
#define QF_COMPARE_PATH(actual, expected) QCOMPARE((actual).toLower(), (expected).toLower())
#else
#define QF_COMPARE_PATH(actual, expected) QCOMPARE(actual, expected)
#endif

#define QF_SKIP_UNDER_WINE(reason)                                                                \
    do {                                                                                          \
        if (QfTest::UnderWine())                                                                  \
            QSKIP(reason);                                                                        \
    } while (false)

#define QF_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                             \
        QTemporaryDir settingsDir;                                                                \
        QfTest::settingsFolder() = settingsDir.path();                                            \
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());                             \
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());      \
        SetSettingsRootForTesting(QfTest::settingsRoot());                                        \
        QApplication app(argc, argv);                                                             \
        InitApplication(app);                                                                     \
        SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));                          \
        TestObject tc;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        const int failed = QTest::qExec(&tc, argc, argv);                                         \
        QfTest::RemoveSettingsRoot();                                                             \
        return failed;                                                                            \
    }
