// Extreme input typed into the real dialogs, each run in its own modal loop:
// whatever a person enters, the program keeps running.

#include "qftest.h"
#include "support/calllines.h"
#include "support/whenmodal.h"

#include "about/frmAbout.h"
#include "about/sysinfo.h"
#include "app/frmMain.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "settings/frmAddIgnore.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/datepicker.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using QfTest::whenModalShows;

// Objects released with deleteLater() go away when an event loop gets round to them. Sending the
// deferred deletes by hand destroys them here, so a dialog left from one row is not still alive in
// the next.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString exampleFile()
{
    return QfTest::ExampleFile();
}

} // namespace

// A modal dialog blocks the menu call that opens it. Each test therefore registers its
// whenModalShows() callback first and makes the blocking call after it; the callback must end up
// closing the dialog, or the call would not return.
class tst_extremes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void newPeriod_data();
    void newPeriod();
    void newPeriodKeepsTheOpenPeriodsRows();
    void minutesBox_data();
    void minutesBox();
    void addPrefixBox_data();
    void addPrefixBox();
    void aboutDialog();
};

// Runs after each data row, also when a check has failed and left the test early, so the pinned
// date and the two responders do not leak into the next row.
void tst_extremes::cleanup()
{
    SetTodayForTesting(QDate());
    SetMsgBoxResponder({});
    CommonDialog::SetResponder({});
    flushDeletes();
}

// Where today lies from von up to bis and the period is longer than one day, daysLeft is the
// distance from today to bis, and 0 on the last day itself. The rows around 32767 and 32768
// straddle the largest signed 16-bit number.
void tst_extremes::newPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QString>("daysLeft"); // empty: the exceeded display

    const QDate today(2026, 12, 22);
    const QDate first(1601, 1, 1);
    const QDate last(9999, 12, 31);
    // 22.12.2026 to 21.12.2126 is 36523 days, more than a signed 16-bit number holds.
    QTest::newRow("end a hundred years ahead") << today << today << QDate(2126, 12, 21) << QString::number(today.daysTo(QDate(2126, 12, 21)));
    QTest::newRow("end 32767 days ahead") << today << today << today.addDays(32767) << QStringLiteral("32767");
    QTest::newRow("end 32768 days ahead") << today << today << today.addDays(32768) << QStringLiteral("32768");
    QTest::newRow("today to the last day") << today << today << last << QString::number(today.daysTo(last));
    QTest::newRow("first day to today") << today << first << today << QStringLiteral("0");
    QTest::newRow("first to last day, today first") << first << first << last << QString::number(first.daysTo(last));
    QTest::newRow("first to last day, today last") << last << first << last << QStringLiteral("0");
    QTest::newRow("whole range, today inside") << today << first << last << QString::number(today.daysTo(last));
    QTest::newRow("first day only") << today << first << first << QString();
    QTest::newRow("last day only") << today << last << last << QString();
    // A period of a single day expects the exceeded display even when today is that day, unlike
    // the longer period ending today, which expects 0.
    QTest::newRow("last day only, today") << last << last << last << QString();
    QTest::newRow("one day before the last") << QDate(9999, 12, 30) << QDate(9999, 12, 30) << last << QStringLiteral("1");
    QTest::newRow("long past") << today << first << QDate(1700, 1, 1) << QString();
    // Today before the start expects the same display as today after the end.
    QTest::newRow("far future") << today << QDate(9000, 1, 1) << last << QString();
}

void tst_extremes::newPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QString, daysLeft);
    SetTodayForTesting(today);

    frmMain main;
    main.show();
    // Set inside the callback and checked outside it, since a QVERIFY in the lambda would leave
    // the lambda and not the test. It also stays false if the dialog never appears.
    bool typed = false;
    whenModalShows<frmNeu>([&](frmNeu *dlg) {
        // As a person types: the start first (which proposes an end), then the end.
        dlg->mvwVon->setDate(von);
        // Has to follow the start date, because setting the start proposes an end and would
        // overwrite this one.
        dlg->mvwBis->setDate(bis);
        typed = dlg->mvwVon->date() == von && dlg->mvwBis->date() == bis;
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    // Returns once the Return key sent by the callback has closed the dialog.
    main.mnuNeu_Click();
    QVERIFY(typed);

    QVERIFY(main.DatenExists());
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.Von, von);
    QCOMPARE(main.Bis, bis);
    frmDaten *daten = main.Daten();
    QCOMPARE(daten->lblMinZeit->text(), DateToText(von));
    QCOMPARE(daten->lblMaxZeit->text(), DateToText(bis));
    if (daysLeft.isEmpty()) {
        QCOMPARE(daten->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
        // isHidden() tells whether the bar itself was hidden, whatever the state of the windows
        // around it; isVisible() would also depend on those.
        QVERIFY(daten->barZeitraum->isHidden());
    } else {
        QCOMPARE(daten->lblRemTage->text(), daysLeft);
        QVERIFY(!daten->barZeitraum->isHidden());
        // The bar spans the period and is filled up to today. In the row ending 32768 days ahead,
        // Max is 32768 and Value is 0, because the period starts today.
        QCOMPARE(double(daten->barZeitraum->Max()), double(von.daysTo(bis)));
        QCOMPARE(double(daten->barZeitraum->Value()), double(von.daysTo(today)));
    }
}

// The fault seen first: a period reaching a hundred years ahead ended the
// program, and with it the calls already imported.
void tst_extremes::newPeriodKeepsTheOpenPeriodsRows()
{
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    SetMsgBoxResponder([](const QString &, int, const QString &) { return vbYes; });
    CommonDialog::SetResponder([](const CommonDialog &) { return exampleFile(); });
    main.mnuImportTxt_Click();
    QVERIFY(main.DatenExists());
    // The count before the new period is the yardstick below; the check for more than zero keeps
    // the later comparison from passing on an empty list.
    const int rows = main.Daten()->lvwGespr->Count();
    QVERIFY(rows > 0);

    // Only the end is set here, so the start stays as the dialog offers it.
    whenModalShows<frmNeu>([](frmNeu *dlg) {
        dlg->mvwBis->setDate(QDate(2104, 11, 14));
        dlg->cmdOK->click();
    });
    main.mnuNeu_Click();
    QCOMPARE(main.Daten()->lvwGespr->Count(), rows);
    // 15.10.2004 to 14.11.2104 is 36554 days, again beyond 16 bits.
    QCOMPARE(main.Daten()->lblRemTage->text(), QString::number(QDate(2004, 10, 15).daysTo(QDate(2104, 11, 14))));
}

// Text that is no number, or that rounds to something outside -32768 to 32767, expects 120. The
// comma is the decimal sign: 32767,4 rounds down to 32767 and fits, while 32767,5 rounds up to
// 32768 and does not.
void tst_extremes::minutesBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint16>("allowance"); // what the program then counts with
    QTest::newRow("largest") << "32767" << qint16(32767);
    QTest::newRow("smallest") << "-32768" << qint16(-32768);
    QTest::newRow("one above") << "32768" << qint16(120);
    QTest::newRow("one below") << "-32769" << qint16(120);
    QTest::newRow("twenty digits") << "99999999999999999999" << qint16(120);
    QTest::newRow("exponent") << "1e308" << qint16(120);
    QTest::newRow("beyond double") << "1e999" << qint16(120);
    QTest::newRow("nan") << "nan" << qint16(120);
    QTest::newRow("inf") << "inf" << qint16(120);
    QTest::newRow("fraction") << "32767,4" << qint16(32767);
    QTest::newRow("fraction over") << "32767,5" << qint16(120);
    QTest::newRow("letters") << "abc" << qint16(120);
    QTest::newRow("zero") << "0" << qint16(0);
}

// The allowance pasted into the options' minutes box, saved with OK, then an
// import that computes the minutes left from it.
void tst_extremes::minutesBox()
{
    QFETCH(QString, text);
    QFETCH(qint16, allowance);
    // OK saves the allowance, so without this a row could start from the value the row before it
    // stored.
    QfTest::ClearSettingsStore();
    SetTodayForTesting(QDate(2004, 10, 15));
    frmMain main;
    main.show();
    SetMsgBoxResponder([](const QString &, int, const QString &) { return vbYes; });
    whenModalShows<frmOptions>([&](frmOptions *o) {
        o->txtQuotafon->setFocus();
        o->txtQuotafon->selectAll();
        // Inserting over the selection replaces the old text as a paste does, instead of adding to
        // it.
        o->txtQuotafon->insert(text);
        o->cmdOK->click();
    });
    main.mnuSettings_Click();
    QCOMPARE(main.quotafon, allowance);

    // The import runs with the allowance just saved, so the extreme values also pass through the
    // calculation and not just through the dialog.
    CommonDialog::SetResponder([](const CommonDialog &) { return exampleFile(); });
    main.mnuImportTxt_Click();
    QVERIFY(main.DatenExists());
    QCOMPARE(main.flOpen, vbTrue);
    QVERIFY(main.Daten()->lvwGespr->Count() > 0);
}

// Entries are judged as text made of digits, not as numbers: forty nines are accepted, while 1e999
// and nan are refused although number parsers may know such forms. Five thousand digits are
// refused for their length.
void tst_extremes::addPrefixBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("added");
    QTest::newRow("digits") << "0190" << true;
    QTest::newRow("forty digits") << QString(40, QLatin1Char('9')) << true;
    QTest::newRow("beyond double") << "1e999" << false;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("inf") << "-inf" << false;
    QTest::newRow("letters") << "0190abc" << false;
    QTest::newRow("a long line of digits") << QString(5000, QLatin1Char('1')) << false;
    QTest::newRow("blanks only") << "   " << false;
}

// The add-prefix dialog opened from the options dialog, both in their own modal loops.
void tst_extremes::addPrefixBox()
{
    QFETCH(QString, text);
    QFETCH(bool, added);
    QfTest::ClearSettingsStore();
    frmMain main;
    main.show();
    // Starting at -1 shows afterwards whether the options callback ran at all, since a real count
    // is never negative.
    int before = -1;
    int after = -1;
    whenModalShows<frmOptions>([&](frmOptions *o) {
        o->chkBegin->SetValue(1);
        before = o->lstIgnore->count();
        // Registered from within the outer callback, because the click on cmdAdd below blocks in a
        // second modal loop until this inner dialog is closed.
        whenModalShows<frmAddIgnore>([&](frmAddIgnore *dlg) {
            dlg->txtAddIgnore->setText(text);
            dlg->cmdOK->click();
            // An accepted prefix has already closed the dialog. A refused one leaves it open, and
            // the inner loop would then wait for ever.
            if (dlg->isVisible())
                dlg->cmdCancel->click(); // a complaint keeps it open
        });
        o->cmdAdd->click();
        // Read before Cancel, while the options dialog and its list are still in use.
        after = o->lstIgnore->count();
        o->cmdCancel->click();
    });
    main.mnuSettings_Click();
    QVERIFY(before >= 0);
    QCOMPARE(after, before + (added ? 1 : 0));
}

void tst_extremes::aboutDialog()
{
    frmMain main;
    main.show();
    SetMsgBoxResponder([](const QString &, int, const QString &) { return vbOK; });
    // The starter that does nothing takes the place of launching a program, so the click on
    // cmdSysInfo opens no other window on the test machine.
    SetProgramStarterForTesting([](const QString &, const QStringList &, int) {});
    bool shown = false;
    whenModalShows<frmAbout>([&](frmAbout *about) {
        shown = true;
        about->cmdSysInfo->click();
        about->cmdOK->click();
    });
    main.mnuAbout_Click();
    // Taken back before the check, because a failing QVERIFY leaves the test at once and cleanup()
    // does not reset the starter.
    SetProgramStarterForTesting({});
    QVERIFY(shown);
}

QF_TEST_MAIN(tst_extremes)
#include "tst_extremes.moc"
