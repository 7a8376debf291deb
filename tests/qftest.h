#pragma once

// Test main for every test program: headless, German, and a settings store of
// its own in a temporary folder, so no test ever touches the user's settings.

#include "app/application.h"
#include "period/verlaufdata.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace QfTest {

inline QString &settingsFolder()
{
    static QString path;
    return path;
}

// Where the test's stores live: the temporary folder, or on Windows a registry
// key of the test's own, never the user's.
inline QString settingsRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\QuotaFon Tests\\%1").arg(QCoreApplication::applicationPid());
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

} // namespace QfTest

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
