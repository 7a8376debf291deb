#pragma once

// Test main of the platform's and the import's tests: headless and German, with
// a temporary folder for whatever Qt itself stores (the file dialog's state), so
// no test touches the user's settings. Every test includes "qftest.h": the
// windows' tests find tests/windows/qftest.h beside them, which adds the
// program's settings store and set-up; the others find this one.

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace QfTest {

// Empty until main assigns it; QDir takes an empty path as the current directory, which a clear
// would then delete.
inline QString &settingsFolder()
{
    static QString path;
    return path;
}

// Runs headless unless told otherwise, and keeps every INI file and the
// desktop's configuration in the test's own folder.
inline void StartTest(const QTemporaryDir &settingsDir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    settingsFolder() = settingsDir.path();
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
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
        QTemporaryDir settingsDir;                                                                \
        QfTest::StartTest(settingsDir);                                                           \
        QApplication app(argc, argv);                                                             \
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));                          \
        TestObject tc;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
