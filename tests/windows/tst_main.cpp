/*
 * Drives a real main window and checks what a user meets: menus, status bar, workspace size,
 * leaving the program, closing the period window by key, the report of an unhandled error and the
 * style's icons, along with the date test for a period. Qt Test runs a slot that has a _data
 * partner once for each row the partner adds. Tests that need a window build their own frmMain, so
 * window state does not pass between them. The message box responder and the icon theme belong to
 * the whole process, so a test that changes them has to put them back.
 */
#include "qftest.h"

#include "app/frmMain.h"
#include "period/frmDaten.h"
#include "vb/error.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

class tst_main : public QObject
{
    Q_OBJECT
private slots:
    void betweenDates_data();
    void betweenDates();
    void caption();
    void menu_data();
    void menu();
    void statusBar();
    void designSizeIsTheWorkspace();
    void lastResortGuard();
    void exitEndsAtOnce();
    void ctrlF4ClosesThePeriodWindow();
    void standardIconsFollowTheIconTheme_data();
    void standardIconsFollowTheIconTheme();
};

void tst_main::betweenDates_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("check");
    QTest::addColumn<int>("expected");
    const QDate d1(2004, 10, 1), d31(2004, 10, 31);
    // A period of one day holds nothing, not even that day: 1.10. to 1.10. asked for 1.10. gives
    // 0. A plain von <= check <= bis would fail here, though both ends count in a longer period.
    QTest::newRow("same day, that day") << d1 << d1 << d1 << 0;
    QTest::newRow("same day, day before") << d1 << d1 << d1.addDays(-1) << 0;
    QTest::newRow("first day") << d1 << d31 << d1 << -1;
    QTest::newRow("last day") << d1 << d31 << d31 << -1;
    QTest::newRow("inside") << d1 << d31 << QDate(2004, 10, 15) << -1;
    QTest::newRow("day before") << d1 << d31 << QDate(2004, 9, 30) << 0;
    QTest::newRow("day after") << d1 << d31 << QDate(2004, 11, 1) << 0;
    // The ends are not put in order first: 15.10. lies between 31.10. and 1.10., yet the answer is
    // 0.
    QTest::newRow("reversed period") << d31 << d1 << QDate(2004, 10, 15) << 0;
}

void tst_main::betweenDates()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, check);
    QFETCH(int, expected);
    // The cast keeps VB's True, -1, apart from a C++ true, which would arrive here as 1 and fail.
    QCOMPARE(int(BetweenDates(von, bis, check)), expected);
}

void tst_main::caption()
{
    frmMain main;
    QCOMPARE(main.windowTitle(), QStringLiteral("quotafon total  1.0.4"));
    QCOMPARE(main.AppDatum, QStringLiteral("01.10.2004"));
    QCOMPARE(main.comdlgImportTxt.Flags, 16390);
}

void tst_main::menu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("mnuNeu") << "mnuNeu" << "&Neu" << true << true;
    // For a hidden item marked enabled, as here, menu() checks no enabled state; the last column
    // counts for hidden items only when it is false.
    QTest::newRow("mnuTa") << "mnuTa" << "A&bschluss" << false << true;
    QTest::newRow("mnuSave") << "mnuSave" << "Daten &speichern" << true << false;
    QTest::newRow("mnuLoad") << "mnuLoad" << "Daten &laden" << true << false;
    QTest::newRow("mnuExit") << "mnuExit" << "Programm be&enden" << true << true;
    QTest::newRow("mnuQuick") << "mnuQuick" << "&QuickImport (PhoneMaster)" << true << true;
    QTest::newRow("mnuImportTxt") << "mnuImportTxt" << "aus &Textdatei (PhoneMaster)" << true << true;
    QTest::newRow("mnuImportCOM") << "mnuImportCOM" << "direkt aus &PhoneMaster laden" << true << false;
    QTest::newRow("mnuAdd") << "mnuAdd" << "&manuell addieren" << false << true;
    QTest::newRow("mnuCorrect") << "mnuCorrect" << "Summe &korrigieren" << false << false;
    QTest::newRow("mnuSettings") << "mnuSettings" << "&Programmeinstellungen..." << true << true;
    QTest::newRow("mnuIndex") << "mnuIndex" << "&Inhalt" << false << false;
    QTest::newRow("mnuAbout") << "mnuAbout" << "Info &über..." << true << true;
}

void tst_main::menu()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    frmMain main;
    // Test data carries names, since the window with its actions exists only once menu() has built
    // it. A new row in menu_data() needs its entry here too.
    const QHash<QString, QAction *> items = {
        {"mnuNeu", main.mnuNeu}, {"mnuTa", main.mnuTa}, {"mnuSave", main.mnuSave}, {"mnuLoad", main.mnuLoad},
        {"mnuExit", main.mnuExit}, {"mnuQuick", main.mnuQuick}, {"mnuImportTxt", main.mnuImportTxt},
        {"mnuImportCOM", main.mnuImportCOM}, {"mnuAdd", main.mnuAdd}, {"mnuCorrect", main.mnuCorrect},
        {"mnuSettings", main.mnuSettings}, {"mnuIndex", main.mnuIndex}, {"mnuAbout", main.mnuAbout},
    };
    // value() gives a null pointer for a name not in the table, so the check below stops the row
    // before the pointer is used.
    QAction *item = items.value(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->isVisible(), visible);
    // Qt reports a hidden action as disabled, so only a visible item tells its own state.
    if (visible)
        QCOMPARE(item->isEnabled(), enabled);
    else if (!enabled)
        QVERIFY(!item->isEnabled());
    QVERIFY(item->shortcut().isEmpty());
}

void tst_main::statusBar()
{
    frmMain main;
    QCOMPARE(main.sbrStatus->text(), QStringLiteral("Bereit"));
    QCOMPARE(main.sbrDate->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(main.sbrNumLock->toolTip(), QStringLiteral("Zeigt den Status der NumLock-Taste an."));
    // The top-level menus in their order.
    QStringList titles;
    // The whole list is compared, so a menu added, dropped or moved fails, and so does a changed
    // access key, as the & is part of the title.
    for (QAction *a : main.menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{"&Abrechnungszeitraum", "&Gesprächsminuten", "&Optionen", "&Hilfe"}));
    QCOMPARE(main.mnuImport->title(), QStringLiteral("&Importieren..."));
}

// Restored, the workspace between the menu bar and the status bar has the design size.
void tst_main::designSizeIsTheWorkspace()
{
    frmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The size is given in twips, 1440 to the inch. At 96 pixels per inch 15 twips make a pixel,
    // which gives 710 by 486.
    QCOMPARE(main.mdiArea->size(), QSize(Twips(10650), Twips(7290)));
}

// The program's event loop reports an error no handler took and goes on.
void tst_main::lastResortGuard()
{
    QStringList boxes;
    // Answers in place of a dialog, which would wait for a click, and keeps each box as
    // title|style|prompt.
    SetMsgBoxResponder([&](const QString &prompt, int style, const QString &title) {
        boxes << QStringLiteral("%1|%2|%3").arg(title).arg(style).arg(prompt);
        return int(vbOK);
    });
    QCOMPARE(DeliverGuarded([] { return true; }), true);
    QVERIFY(boxes.isEmpty());

    // Has to be set before the call that logs the message; the test also fails if the message
    // never comes.
    QTest::ignoreMessage(QtCriticalMsg, "quotafon total: unhandled error: overflow");
    // The lambda only throws, so its bool result must be written out. The error becomes false, one
    // log message and one box with the error's text in brackets.
    QCOMPARE(DeliverGuarded([]() -> bool { throw VbError("overflow"); }), false);
    SetMsgBoxResponder({});
    QCOMPARE(boxes, QStringList{QStringLiteral(
                        "quotafon total|16|Ein unerwarteter Fehler ist aufgetreten (overflow). Der Vorgang wurde abgebrochen.")});
}

void tst_main::exitEndsAtOnce()
{
    frmMain main;
    main.Daten(); // a period window is open
    int questions = 0;
    SetMsgBoxResponder([&](const QString &, int, const QString &) { ++questions; return int(vbYes); });
    // Queued, so that the click comes once exec() below is running and there is an event loop to
    // end.
    QTimer::singleShot(0, main.mnuExit, &QAction::trigger);
    QCOMPARE(qApp->exec(), 0);
    SetMsgBoxResponder({});
    QCOMPARE(questions, 0);
}

void tst_main::ctrlF4ClosesThePeriodWindow()
{
    frmMain main;
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget *list = main.Daten()->lvwGespr;
    // Set by hand, so that the vbFalse expected at the end must come from the closing.
    main.flOpen = vbTrue;
    list->setFocus();
    // The key goes to the list inside the period window, where the focus is in use, not to the
    // main window.
    QTest::keyClick(list, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!main.DatenExists());
    QCOMPARE(main.flOpen, vbFalse);
}

void tst_main::standardIconsFollowTheIconTheme_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("themeFile");
    QTest::newRow("folder") << int(QStyle::SP_DirIcon) << "places/folder.png";
    QTest::newRow("period window") << int(QStyle::SP_FileDialogDetailedView) << "actions/view-list-details.png";
    QTest::newRow("cancel button") << int(QStyle::SP_DialogCancelButton) << "actions/dialog-cancel.png";
}

// The program's style answers a standard icon as Qt's own does, from the icon
// theme where it has one, and follows the theme when it changes.
void tst_main::standardIconsFollowTheIconTheme()
{
    QFETCH(int, icon);
    QFETCH(QString, themeFile);
    const auto sp = QStyle::StandardPixmap(icon);
    // Asks the style anew at each call, so the same lambda shows the icon before, during and after
    // the change of theme.
    const auto picture = [sp] { return qApp->style()->standardIcon(sp).pixmap(16, 16).toImage(); };

    QTemporaryDir themes;
    const QString theme = themes.filePath(QStringLiteral("qftest"));
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/places")));
    QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
    {
        // The inner block closes the file, which writes out its buffer before Qt reads the index.
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=qftest\nDirectories=16x16/places,16x16/actions\n\n"
                    "[16x16/places]\nSize=16\nType=Fixed\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    }
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(theme + QStringLiteral("/16x16/") + themeFile));

    const QString oldName = QIcon::themeName();
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QImage before = picture();
    QVERIFY(!before.isNull());
    QCOMPARE(picture(), before);

    // The old paths stay behind the new one, so themes found there can still be reached.
    QIcon::setThemeSearchPaths(QStringList{themes.path()} + oldPaths);
    QIcon::setThemeName(QStringLiteral("qftest"));
    const QImage themed = picture();
    // Put back before the comparisons, because a failing QCOMPARE leaves the function at once and
    // later tests would run with the red icon's theme.
    QIcon::setThemeName(oldName);
    QIcon::setThemeSearchPaths(oldPaths);
    QCOMPARE(themed.pixelColor(8, 8), QColor(255, 0, 0));
    // The first picture must return, so an icon kept from the test theme would show up here.
    QCOMPARE(picture(), before);
}

QF_TEST_MAIN(tst_main)
#include "tst_main.moc"
