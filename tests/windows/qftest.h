#pragma once

// Test main of the windows' tests: the platform's test main (tests/qftest.h),
// the program's own set-up, and a settings store of the test's own in its
// temporary folder (on Windows a registry key of its own), so no test ever
// touches the user's settings.

#include "tests/qftest.h"

#include "app/application.h"
#include "period/verlaufdata.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace QfTest {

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

// A window's icon of its own: something drawn at the smallest size a title bar
// asks for, and not the program's icon.
inline bool IconOfItsOwn(const QIcon &icon)
{
    const QImage small = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    if (small.isNull() || small.width() != 16)
        return false;
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            opaque += qAlpha(small.pixel(x, y)) > 128 ? 1 : 0;
    const QImage program = QApplication::windowIcon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    return opaque >= 32 && small != program;
}

} // namespace QfTest

// The windows' tests start as the program does: its locale, texts, style and font.
#undef QF_TEST_MAIN
#define QF_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        QTemporaryDir settingsDir;                                                                \
        QfTest::StartTest(settingsDir);                                                           \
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
