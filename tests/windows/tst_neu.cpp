/*
 * Checks the dialog that sets the start and end of an accounting period, and what its OK and its
 * other ways out leave in frmMain. The dialog runs modally from the menu, so a responder set
 * beforehand plays the person while it is open; what it did is compared afterwards in the flags
 * flOpen and flImport, the dates Von and Bis, and the period window. The import that OK can start
 * is replaced by a probe, so no call list is read. Today's date, the responder and the import hook
 * are global: a test sets them before the step that uses them, and cleanup() puts them back.
 */
#include "qftest.h"

#include "app/frmMain.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/progressbar.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

// Carries out pending deleteLater() calls at once. The test functions don't return to an event
// loop in between, so without this a QPointer to a closed dialog could still be set when it is
// checked.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the user's editing of a picker ends in.
void userPicks(VbDatePicker *picker, const QDate &d)
{
    // setDate() takes the editor's own path, where a date below the minimum raises no error.
    // SetValue() is the program's path and throws VbError for such a date; endNotBeforeStart()
    // tries both.
    picker->setDate(d);
}

// Opens the dialog from the menu and lets act() stand in for the person.
void openFromMenu(frmMain &main, const std::function<void(frmNeu *)> &act)
{
    // Must be set before the menu call, which comes back only when the dialog is done. The checks
    // in here return from the lambda alone: after a failure the rest of the test still runs,
    // though it is recorded as failed.
    SetModalResponder([act](QWidget *w) {
        auto *dlg = qobject_cast<frmNeu *>(w);
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        act(dlg);
    });
    main.mnuNeu_Click();
    // Taken away again because act may hold references to the caller's locals, and a later modal
    // window must not reach them.
    SetModalResponder({});
}

// Records each run of the import that OK starts.
struct ImportProbe
{
    // 99 is neither vbTrue nor vbFalse, so a comparison with either fails if the import never ran.
    int runs = 0;
    qint16 flImport = 99;
    qint16 flOpen = 99;
    QDate von, bis;
    bool dialogHidden = false;
    bool windowExisted = false;
    std::function<void(frmMain &)> also;

    void install()
    {
        // The hook keeps a pointer to this probe, so the probe has to stay in place for as long as
        // an import can start.
        frmNeu::SetImportRunForTesting([this](frmMain &main) {
            ++runs;
            flImport = main.flImport;
            flOpen = main.flOpen;
            von = main.Von;
            bis = main.Bis;
            dialogHidden = main.Neu()->isHidden();
            windowExisted = main.DatenExists();
            if (also)
                also(main);
        });
    }
};

} // namespace

class tst_neu : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void window();
    void keyboard();

    void startDateOnLoad_data();
    void startDateOnLoad();
    void startDateRule_data();
    void startDateRule();
    void freshEndAfterHandEdit();
    void endNotBeforeStart();
    void failingStepsArePassedOver();

    void okWithoutImport();
    void okRunsPendingImport();
    void okAfterFailedImport();
    void okReusesOpenWindow();
    void okWithZeroDayPeriod();
    void leaveWithoutOk_data();
    void leaveWithoutOk();
    void createdHiddenShownLater();
};

// QtTest calls this after each test function and each data row, also when a failed check has left
// the function early, so no hook reaches into the next test.
void tst_neu::cleanup()
{
    SetModalResponder({});
    frmNeu::SetImportRunForTesting({});
    SetTodayForTesting(QDate());
    flushDeletes();
}

void tst_neu::window()
{
    frmMain main;
    main.show();
    frmNeu *dlg = main.Neu();
    QVERIFY(dlg->isHidden());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Neuer Abrechnungszeitraum..."));
    const Qt::WindowFlags flags = dlg->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dlg->parentWidget(), &main);
    // Equal limits mean the dialog cannot be resized.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    QVERIFY(QfTest::IconOfItsOwn(dlg->windowIcon()));

    // Shown directly and not through the menu, so no responder is needed. The geometry is read
    // after showing, so that any centring done on the way would be noticed.
    dlg->show();
    QCOMPARE(dlg->geometry(), TwipsRect(2340, 1935, 4725, 1260)); // client area, not centred

    QCOMPARE(dlg->Label1->text(), QStringLiteral("Von:"));
    QCOMPARE(dlg->Label2->text(), QStringLiteral("Bis:"));
    QCOMPARE(dlg->cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(dlg->cmdCancel->text(), QStringLiteral("Abbrechen"));
    // Label1 begins left of the client area. Its right edge is -240 + 975 = 735 twips, and that of
    // Label2 is -120 + 855 = 735, so the right-aligned captions line up although their widths
    // differ.
    QCOMPARE(dlg->Label1->geometry(), TwipsRect(-240, 195, 975, 255));
    QCOMPARE(dlg->mvwVon->geometry(), TwipsRect(960, 120, 2175, 375));
    QCOMPARE(dlg->Label2->geometry(), TwipsRect(-120, 795, 855, 255));
    QCOMPARE(dlg->mvwBis->geometry(), TwipsRect(960, 720, 2175, 375));
    QCOMPARE(dlg->cmdOK->geometry(), TwipsRect(3360, 120, 1215, 375));
    QCOMPARE(dlg->cmdCancel->geometry(), TwipsRect(3360, 720, 1215, 375));
    QVERIFY(dlg->Label1->alignment() & Qt::AlignRight);
    QVERIFY(dlg->Label2->alignment() & Qt::AlignRight);
    // Both captions end at the same x.
    QCOMPARE(dlg->Label1->geometry().right(), dlg->Label2->geometry().right());

    QCOMPARE(dlg->mvwVon->toolTip(), QStringLiteral("Legen Sie hier den Beginn des Abrechnungszeitraumes fest."));
    QCOMPARE(dlg->mvwBis->toolTip(),
             QStringLiteral("Legen Sie hier das (vorraussichtliche) Enddatum des Abrechnungszeitraumes fest."));
    QCOMPARE(dlg->Label1->buddy(), dlg->mvwVon);
    QCOMPARE(dlg->Label2->buddy(), dlg->mvwBis);
    QVERIFY(!dlg->mvwVon->accessibleName().isEmpty());
    QVERIFY(!dlg->mvwBis->accessibleName().isEmpty());
    // Only the start picker has the full range to check: the minimum of the end picker follows the
    // chosen start.
    QCOMPARE(dlg->mvwVon->minimumDate(), QDate(1601, 1, 1));
    QCOMPARE(dlg->mvwVon->maximumDate(), QDate(9999, 12, 31));
    QVERIFY(dlg->mvwVon->calendarPopup());
    QVERIFY(dlg->cmdOK->isDefault());
    dlg->hide();
}

void tst_neu::keyboard()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    QList<QWidget *> order, expected;
    openFromMenu(main, [&](frmNeu *dlg) {
        // The keyboard order: the focusable controls along the focus chain.
        QWidget *w = dlg->mvwVon;
        // The chain also holds inner widgets, such as a date edit's line edit, which pass the
        // focus on to a proxy; these and hidden ones are left out. The walk ends back at the start
        // picker, or at ten controls if the dialog has more than expected.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(dlg))
                order << w;
            w = w->nextInFocusChain();
        } while (w != dlg->mvwVon && order.size() < 10);
        expected = {dlg->mvwVon, dlg->mvwBis, dlg->cmdOK, dlg->cmdCancel};

        // Enter in a picker is OK.
        dlg->activateWindow();
        // Without an active window there may be no focus widget for the key press below.
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        dlg->mvwBis->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // Compared only now, because a failing check inside the responder would leave it before Enter
    // had closed the dialog.
    QCOMPARE(order, expected);
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.Von, QDate(2004, 10, 15));
}

void tst_neu::startDateOnLoad_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("end");
    // The end is one month on, less a day: 15.10. gives 15.11., then 14.11.2004.
    QTest::newRow("15.10.2004") << QDate(2004, 10, 15) << QDate(2004, 11, 14);
    QTest::newRow("01.10.2004") << QDate(2004, 10, 1) << QDate(2004, 10, 31);
    QTest::newRow("31.01.2005") << QDate(2005, 1, 31) << QDate(2005, 2, 27);
}

void tst_neu::startDateOnLoad()
{
    QFETCH(QDate, today);
    QFETCH(QDate, end);
    // Has to come before the dialog is created, which takes its start from today at that moment
    // and keeps it.
    SetTodayForTesting(today);
    frmMain main;
    frmNeu *dlg = main.Neu();
    QCOMPARE(dlg->mvwVon->Value(), today);
    QCOMPARE(dlg->mvwBis->Value(), end);
    QCOMPARE(dlg->mvwBis->MinDate(), today);
}

void tst_neu::startDateRule_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // A month with too few days gives its last day, and the day is taken off after that:
    // 31.01.2005 gives 28.02., then 27.02. In the leap year below, 30.01.2004 gives 29.02., then
    // 28.02.
    QTest::newRow("31.01.2005") << QDate(2005, 1, 31) << QDate(2005, 2, 27);
    QTest::newRow("30.01.2004, leap year") << QDate(2004, 1, 30) << QDate(2004, 2, 28);
    QTest::newRow("28.01.2005") << QDate(2005, 1, 28) << QDate(2005, 2, 27);
    QTest::newRow("01.10.2004") << QDate(2004, 10, 1) << QDate(2004, 10, 31);
    QTest::newRow("15.12.2004, next year") << QDate(2004, 12, 15) << QDate(2005, 1, 14);
    // Here the end's minimum has to move down from 15.10.2004 before the new end, 29.04.2003, can
    // be accepted.
    QTest::newRow("earlier than today") << QDate(2003, 3, 31) << QDate(2003, 4, 29);
}

void tst_neu::startDateRule()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    frmNeu *dlg = main.Neu();
    userPicks(dlg->mvwVon, start);
    QCOMPARE(dlg->mvwVon->Value(), start);
    QCOMPARE(dlg->mvwBis->Value(), end);
    QCOMPARE(dlg->mvwBis->MinDate(), start);
}

void tst_neu::freshEndAfterHandEdit()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    frmNeu *dlg = main.Neu();
    userPicks(dlg->mvwBis, QDate(2004, 12, 20));
    QCOMPARE(dlg->mvwBis->Value(), QDate(2004, 12, 20));
    QCOMPARE(dlg->mvwVon->Value(), QDate(2004, 10, 15)); // the end has no rule of its own

    // The end picked by hand, 20.12., would still be valid after this start, but it is replaced
    // all the same: 01.12.2004 gives 01.01.2005, then 31.12.2004.
    userPicks(dlg->mvwVon, QDate(2004, 12, 1));
    QCOMPARE(dlg->mvwBis->Value(), QDate(2004, 12, 31));
    QCOMPARE(dlg->mvwBis->MinDate(), QDate(2004, 12, 1));
}

void tst_neu::endNotBeforeStart()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    frmNeu *dlg = main.Neu();
    // The refused date must leave the value as it was, at the 14.11. set on loading.
    QVERIFY_THROWS_EXCEPTION(VbError, dlg->mvwBis->SetValue(QDate(2004, 10, 14)));
    QCOMPARE(dlg->mvwBis->Value(), QDate(2004, 11, 14));
    // The same kind of date from the user's side raises no error; the test asks only that the end
    // doesn't fall before the start.
    userPicks(dlg->mvwBis, QDate(2004, 10, 1));
    QVERIFY(dlg->mvwBis->Value() >= QDate(2004, 10, 15));
    dlg->mvwBis->SetValue(QDate(2004, 10, 15)); // the start itself is fine
    QCOMPARE(dlg->mvwBis->Value(), QDate(2004, 10, 15));
}

void tst_neu::failingStepsArePassedOver()
{
    // On the last day the pickers hold, one month on does not exist and the
    // day before lies before the earliest end: both steps are skipped.
    frmMain main;
    frmNeu *dlg = main.Neu();
    // Today is not fixed in this test, as no result depends on it. The minimum still moves to the
    // new start, and that leaves the end no earlier date to stand on.
    userPicks(dlg->mvwVon, QDate(9999, 12, 31));
    QCOMPARE(dlg->mvwBis->MinDate(), QDate(9999, 12, 31));
    QCOMPARE(dlg->mvwBis->Value(), QDate(9999, 12, 31));

    // The dialog still works afterwards.
    userPicks(dlg->mvwVon, QDate(9999, 11, 1));
    // The minimum has come back down from 31.12.9999, and the rule works again: 01.12., less a
    // day, is 30.11.
    QCOMPARE(dlg->mvwBis->Value(), QDate(9999, 11, 30));
}

void tst_neu::okWithoutImport()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    ImportProbe probe;
    // Installed although no import is pending, so that a run started by mistake is counted.
    probe.install();
    QPointer<frmNeu> shown;
    openFromMenu(main, [&shown](frmNeu *dlg) {
        shown = dlg;
        userPicks(dlg->mvwVon, QDate(2004, 10, 1));
        dlg->cmdOK->click();
        QVERIFY(dlg->isHidden());
    });
    QCOMPARE(probe.runs, 0);
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.flImport, vbFalse);
    QCOMPARE(main.Von, QDate(2004, 10, 1));
    QCOMPARE(main.Bis, QDate(2004, 10, 31));

    QVERIFY(main.DatenExists());
    frmDaten *f = main.Daten();
    QVERIFY(f->subWindow()->isVisible());
    QCOMPARE(f->windowTitle(), QStringLiteral("Abrechnungszeitraum von 01.10.2004 bis 31.10.2004"));
    QCOMPARE(f->lblMinZeit->text(), QStringLiteral("01.10.2004"));
    QCOMPARE(f->lblMaxZeit->text(), QStringLiteral("31.10.2004"));
    QVERIFY(!f->barZeitraum->isHidden());
    QVERIFY(f->shpOver->isHidden());
    // From 01.10. to today, 15.10., 14 days have passed; 16 remain until 31.10., together the 30
    // days between start and end.
    QCOMPARE(f->barZeitraum->Value(), 14.f);
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("16"));
    QCOMPARE(f->lvwGespr->Count(), 0);
    QCOMPARE(f->lblSumme->text(), QStringLiteral("00 Minuten"));

    // Leaving the dialog only schedules its deletion, so the pointer is checked after the flush.
    // main.Neu() then has to build a new dialog, which drops the 01.10. picked above.
    flushDeletes();
    QVERIFY(shown.isNull());
    // The next opening starts from today again.
    frmNeu *again = main.Neu();
    QCOMPARE(again->mvwVon->Value(), QDate(2004, 10, 15));
}

void tst_neu::okRunsPendingImport()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    ImportProbe probe;
    probe.install();
    // Stands for an import that is waiting for a new period to be chosen.
    main.flImport = vbTrue;
    openFromMenu(main, [](frmNeu *dlg) { dlg->cmdOK->click(); });
    QCOMPARE(probe.runs, 1);
    // The import sees the stored period, a period marked open, nothing pending.
    QCOMPARE(probe.flImport, vbFalse);
    QCOMPARE(probe.flOpen, vbTrue);
    QCOMPARE(probe.von, QDate(2004, 10, 15));
    QCOMPARE(probe.bis, QDate(2004, 11, 14));
    QVERIFY(probe.dialogHidden);
    // The period window comes after the import: OK opens it even when the import has made none, as
    // here.
    QVERIFY(!probe.windowExisted);

    QCOMPARE(main.flImport, vbFalse);
    QCOMPARE(main.flOpen, vbTrue);
    QVERIFY(main.DatenExists());
    QCOMPARE(main.Daten()->windowTitle(), QStringLiteral("Abrechnungszeitraum von 15.10.2004 bis 14.11.2004"));
}

void tst_neu::okAfterFailedImport()
{
    // The import's failure closes the period window and clears flOpen; the
    // chosen period is opened all the same.
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    // A window with a row in it is open beforehand, so the test can tell a new window from the old
    // one.
    QPointer<frmDaten> before = main.Daten();
    before->lvwGespr->Add(1, QStringLiteral("qf1"), QStringLiteral("1"));
    ImportProbe probe;
    probe.also = [](frmMain &m) {
        m.Daten()->lvwGespr->Add(1, QStringLiteral("qf2"), QStringLiteral("2"));
        m.CloseDaten();
        m.flOpen = vbFalse;
    };
    probe.install();
    main.flImport = vbTrue;
    openFromMenu(main, [](frmNeu *dlg) { dlg->cmdOK->click(); });

    QCOMPARE(probe.runs, 1);
    // The old window is gone, and the empty list below shows that neither qf1 nor qf2 was carried
    // over.
    QVERIFY(before.isNull());
    QVERIFY(main.DatenExists());
    frmDaten *f = main.Daten();
    QCOMPARE(f->lvwGespr->Count(), 0);
    QCOMPARE(f->windowTitle(), QStringLiteral("Abrechnungszeitraum von 15.10.2004 bis 14.11.2004"));
    // 16 days to the end of October and 14 in November.
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("30"));
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.flImport, vbFalse);
}

void tst_neu::okReusesOpenWindow()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    // This row and the sum below are marks: choosing another period changes the dates and the day
    // display of the open window, but must leave its calls alone.
    f->lvwGespr->Add(1, QStringLiteral("qf1"), QStringLiteral("1"));
    f->lblSumme->setText(QStringLiteral("14 Minuten"));
    // An exceeded display left from before.
    f->barZeitraum->hide();
    f->shpOver->show();
    SetForeColor(f->lblRemTage, QBColor(12));

    openFromMenu(main, [](frmNeu *dlg) {
        userPicks(dlg->mvwVon, QDate(2004, 10, 10));
        dlg->cmdOK->click();
    });
    QCOMPARE(main.Daten(), f);
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
    QCOMPARE(f->lvwGespr->Count(), 1);
    QCOMPARE(f->lblSumme->text(), QStringLiteral("14 Minuten"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Abrechnungszeitraum von 10.10.2004 bis 09.11.2004"));
    // The new period still has days left, so each part of the exceeded display has to be undone:
    // bar, shape and colour.
    QVERIFY(!f->barZeitraum->isHidden());
    QVERIFY(f->shpOver->isHidden());
    QCOMPARE(ForeColor(f->lblRemTage), QColor(0, 0, 0));
    // The period ends on 09.11.: 16 days left in October and 9 in November.
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("25"));
}

void tst_neu::okWithZeroDayPeriod()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    openFromMenu(main, [](frmNeu *dlg) {
        // Start and end on the same day are allowed, as the end's minimum is the start itself.
        dlg->mvwBis->SetValue(QDate(2004, 10, 15));
        dlg->cmdOK->click();
    });
    frmDaten *f = main.Daten();
    QCOMPARE(main.Bis, QDate(2004, 10, 15));
    // With no days between start and end the period counts as exceeded at once, although today is
    // its last day. It is opened nevertheless.
    QCOMPARE(f->barZeitraum->Max(), 0.f);
    QVERIFY(f->barZeitraum->isHidden());
    QVERIFY(!f->shpOver->isHidden());
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
    QCOMPARE(ForeColor(f->lblRemTage), QColor(255, 0, 0));
    QCOMPARE(main.flOpen, vbTrue);
}

void tst_neu::leaveWithoutOk_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Abbrechen") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void tst_neu::leaveWithoutOk()
{
    QFETCH(int, how);
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    ImportProbe probe;
    probe.install();
    main.flImport = vbTrue; // the import's No answer
    // An older period that differs from what the dialog offers, so that any write to Von or Bis on
    // the way out would show.
    main.Von = QDate(2003, 1, 1);
    main.Bis = QDate(2003, 1, 31);
    QPointer<frmNeu> shown;
    openFromMenu(main, [&shown, how](frmNeu *dlg) {
        shown = dlg;
        userPicks(dlg->mvwVon, QDate(2004, 10, 1));
        if (how == 0)
            dlg->cmdCancel->click();
        else if (how == 1)
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            dlg->close();
        QVERIFY(dlg->isHidden());
    });
    QCOMPARE(probe.runs, 0);
    // Each way out drops the pending import. Were the flag left set, the OK further down would
    // start an import nobody asked for.
    QCOMPARE(main.flImport, vbFalse);
    QCOMPARE(main.flOpen, vbFalse);
    QCOMPARE(main.Von, QDate(2003, 1, 1));
    QCOMPARE(main.Bis, QDate(2003, 1, 31));
    QVERIFY(!main.DatenExists());
    flushDeletes();
    QVERIFY(shown.isNull());

    // A later "Neu" and OK opens a period without an import.
    openFromMenu(main, [](frmNeu *dlg) {
        // A new dialog, so it shows today and not the 01.10. picked in the one that was left.
        QCOMPARE(dlg->mvwVon->Value(), QDate(2004, 10, 15));
        dlg->cmdOK->click();
    });
    QCOMPARE(probe.runs, 0);
    QCOMPARE(main.flOpen, vbTrue);
    QVERIFY(main.DatenExists());
}

void tst_neu::createdHiddenShownLater()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    // The import reads the pickers without opening the dialog.
    QPointer<frmNeu> read = main.Neu();
    QVERIFY(read->isHidden());
    QCOMPARE(read->mvwVon->Value(), QDate(2004, 10, 15));
    QCOMPARE(read->mvwBis->Value(), QDate(2004, 11, 14));
    QCOMPARE(main.Neu(), read.data());

    // Today moves on while the dialog exists but hasn't been shown. Opening it from the menu must
    // use the same dialog and keep the dates of its creation, since the import may already have
    // read them.
    SetTodayForTesting(QDate(2004, 10, 20));
    QDate shownVon, shownBis;
    openFromMenu(main, [&](frmNeu *dlg) {
        QCOMPARE(dlg, read.data());
        shownVon = dlg->mvwVon->Value();
        shownBis = dlg->mvwBis->Value();
        dlg->cmdOK->click();
    });
    QCOMPARE(shownVon, QDate(2004, 10, 15));
    QCOMPARE(shownBis, QDate(2004, 11, 14));
    QCOMPARE(main.Von, QDate(2004, 10, 15));
    flushDeletes();
    QVERIFY(read.isNull());
    // Only the dialog built after the old one was deleted starts from the new day.
    QCOMPARE(main.Neu()->mvwVon->Value(), QDate(2004, 10, 20));
}

QF_TEST_MAIN(tst_neu)
#include "tst_neu.moc"
