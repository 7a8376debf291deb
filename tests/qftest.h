#pragma once

// Test main for every test program: headless, German, and a settings store of
// its own in a temporary folder (on Windows a registry key of its own), so no
// test ever touches the user's settings.

#include "app/application.h"
#include "period/verlaufdata.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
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

// The key under HKEY_CURRENT_USER that holds this test program's registry store
// (Windows); empty elsewhere.
inline QString &registryRoot()
{
    static QString key;
    return key;
}

#ifdef Q_OS_WIN
// A key of this test program's own directly under "Software", in place of the
// user's store, removed with everything below it when the program ends.
class RegistryStoreForTesting
{
public:
    RegistryStoreForTesting()
    {
        m_name = QStringLiteral("quotafon-total-test-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        registryRoot() = QStringLiteral("Software\\") + m_name;
        SetRegistryRootForTesting(registryRoot());
    }
    ~RegistryStoreForTesting()
    {
        SetRegistryRootForTesting(QString());
        QSettings software(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
        software.remove(m_name);
        software.sync();
    }
    RegistryStoreForTesting(const RegistryStoreForTesting &) = delete;
    RegistryStoreForTesting &operator=(const RegistryStoreForTesting &) = delete;

private:
    QString m_name;
};
#else
struct RegistryStoreForTesting
{
};
#endif

// Empties the temporary settings store.
inline void ClearSettingsStore()
{
    QDir(settingsFolder()).removeRecursively();
    QDir().mkpath(settingsFolder());
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QuotaFon"), QStringLiteral("QuotaFon"));
    s.clear();
    s.sync();
#ifdef Q_OS_WIN
    QSettings registry(QStringLiteral("HKEY_CURRENT_USER\\") + registryRoot(), QSettings::NativeFormat);
    registry.clear();
    registry.sync();
#endif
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
        QfTest::RegistryStoreForTesting registryStore;                                            \
        QApplication app(argc, argv);                                                             \
        InitApplication(app);                                                                     \
        SetVerlaufLibraryForTesting(QStringLiteral(QF_VERLAUF_LIBRARY));                          \
        TestObject tc;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
