/*
 * Runs call-list imports through the real main window and checks what they leave behind: list
 * rows, minute total, billing period, displays, message boxes and pointer. A test queues the
 * simulated user's files and answers in the session's person, triggers a menu action, and reads
 * the outcome from frmMain and its period window. The queue has to be filled before the action is
 * triggered, because the dialogs open inside it; an empty file queue plays a cancelled dialog.
 * Expected values rest on a bundled example of 30 calls and 261 minutes, or on small files the
 * tests build in a temporary directory.
 */
#include "qftest.h"
#include "support/calllines.h"
#include "support/importsession.h"
#include "support/person.h"

#include "app/frmMain.h"
#include "import/calllist.h"
#include "app/importrun.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/filedialog.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/progressbar.h"
#include "vb/text.h"
#include "namedpipe.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace {

using QfTest::MsgCall;
using QfTest::Person;

// One call line in the device's columns, CR LF at the end.
QByteArray callLine(int entry, const QByteArray &phone, const QByteArray &date, const QByteArray &units,
                    const QByteArray &duration, const QByteArray &time = "12:00:00",
                    const QByteArray &cost = "0,06 \x80")
{
    // The default cost ends in the single byte 0x80, the euro sign in the Windows code page. The
    // list keeps that byte in SubItemBytes and gives the character € in SubItem.
    return QfTest::CallRow(entry, phone, date, units, duration, time, cost);
}

using QfTest::kHeader;

// A call of m whole minutes, on the given date, with one charge unit.
QByteArray minutesCall(int entry, int m, const QByteArray &date = "01.10.04", const QByteArray &units = "1")
{
    // With whole minutes nothing is rounded up, so the expected totals can be added straight from
    // the m values.
    return callLine(entry, "03023125117", date, units, QfTest::WholeMinutes(m));
}

// Returns the path of the written file, so the call can stand directly as the path argument of an
// import.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    return QfTest::WriteTestFile(dir.filePath(name), content);
}

QString fixture(const char *name)
{
    return QStringLiteral(QF_TEST_DATA "/") + QLatin1String(name);
}

QString example()
{
    return QfTest::ExampleFile();
}

// Sets the four ignore rules on the checkboxes of main's own options dialog, 1 for on and 0 for
// off. A call caught by a rule stays in the list but turns grey and adds nothing to the total.
void setRules(frmMain &main, int shorter, int begin, int noUnits, int outside)
{
    frmOptions *o = main.Options();
    o->chkShorter->SetValue(shorter);
    o->chkBegin->SetValue(begin);
    o->chkNoEinh->SetValue(noUnits);
    o->chkOutside->SetValue(outside);
}

void rulesOff(frmMain &main)
{
    setRules(main, 0, 0, 0, 0);
}

// Queues the file before the trigger, since the file dialog is answered while trigger() is still
// running. The import is finished when trigger() returns, so callers check results at once.
void quickImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuQuick->trigger();
}

// Unlike quickImport, this action asks a question when no period is open and leaves the dates
// alone when one is. Tests that open no period first must queue an answer as well.
void plainImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuImportTxt->trigger();
}

// Compares rows as raw bytes, so a change in how the code page is handled can't hide behind equal
// text. Columns run from 0 to 6, while rows count from 1.
QList<QByteArray> rowTexts(ListView *list, int row)
{
    QList<QByteArray> t;
    for (int j = 0; j <= 6; ++j)
        t << list->SubItemBytes(row, j);
    return t;
}

} // namespace

class tst_importrun : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row, not just around each test function. The
    // _data functions run before init, so they must not use session, person or dir.
    void init();
    void cleanup();

    void quickImportTakesPeriodFromFirstCall_data();
    void quickImportTakesPeriodFromFirstCall();
    void rowsCarryFieldsKeysAndGrey();
    void importIntoOpenPeriod_data();
    void importIntoOpenPeriod();
    void questionAnswers_data();
    void questionAnswers();
    void cancelledFileDialogChangesNothing();
    void headerOnlyFileAddsNoRow();
    void sameFileTwice();
    void totals_data();
    void totals();
    void raisedAllowanceShowsBarAgain();
    void differenceOutOfRangeCountsAsExceeded();
    void displayHandlerClampsBothBars();
    void timelineStepsGoThroughDisplayHandler();
    void busyPointerWhileReading();
    void badFileIntoOpenPeriod();
    void failureKeepsValuesReached();
    void badInput_data();
    void badInput();
    void largeFileIntoNewWindow_data();
    void largeFileIntoNewWindow();

private:
    // Owns the person and the temporary directory; the two raw pointers below only point into it
    // and are valid from init to cleanup.
    std::unique_ptr<QfTest::ImportSession> session;
    Person *person = nullptr;
    QTemporaryDir *dir = nullptr;
};

// A new session for each run means that queued files, counted dialogs and recorded boxes start
// from nothing, so tests can compare absolute counts.
void tst_importrun::init()
{
    session = std::make_unique<QfTest::ImportSession>();
    person = &session->person;
    dir = &session->dir;
}

void tst_importrun::cleanup()
{
    // Passing an empty run takes out whatever a test may have put in. The setting belongs to the
    // class frmNeu, not to a window, and would otherwise last into the next test.
    frmNeu::SetImportRunForTesting({});
    // The borrowed pointers are cleared before the session that owns their targets is destroyed.
    person = nullptr;
    dir = nullptr;
    session.reset();
}

void tst_importrun::quickImportTakesPeriodFromFirstCall_data()
{
    QTest::addColumn<QByteArray>("firstDate");
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    // The end is one month later, less a day. From 31.01.04 the month later is cut to 29.02.04, a
    // leap year's last day, and the day before is the 28th; 15.01.04 gives 15.02.04 and then the
    // 14th.
    QTest::newRow("31st of January: last of February") << QByteArray("31.01.04") << QDate(2004, 1, 31)
                                                        << QDate(2004, 2, 28);
    QTest::newRow("15th of January") << QByteArray("15.01.04") << QDate(2004, 1, 15) << QDate(2004, 2, 14);
}

void tst_importrun::quickImportTakesPeriodFromFirstCall()
{
    QFETCH(QByteArray, firstDate);
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    frmMain main;
    // Rule on: a call outside the period is grey, so the period is in place
    // before the rules judge the first call.
    setRules(main, 0, 0, 0, 1);
    // The first and third calls lie inside both expected periods and 01.03.04 lies after both, so
    // only the second row turns grey and the sum is 3 + 2 = 5. Judged by the provisional period,
    // which starts on 15.10.2004, the first call would be grey too.
    const QString path = writeFile(*dir, "jan.txt",
                                   kHeader + minutesCall(1, 3, firstDate) + minutesCall(2, 5, "01.03.04")
                                       + minutesCall(3, 2, "10.02.04"));
    quickImport(main, *person, path);

    QVERIFY(person->boxes.isEmpty());
    QCOMPARE(person->fileDialogs, 1);
    QCOMPARE(person->fileDialogTitles.value(0), QStringLiteral("Textdatei zum Importieren wählen"));
    // The flag for a quick import has to be down again afterwards, or the next plain import would
    // be taken for a quick one.
    QCOMPARE(main.Quick, vbFalse);
    QCOMPARE(main.Von, von);
    QCOMPARE(main.Bis, bis);
    QCOMPARE(main.flOpen, vbTrue);
    QVERIFY(main.DatenExists());
    frmDaten *d = main.Daten();
    QCOMPARE(d->windowTitle(), QStringLiteral("Abrechnungszeitraum von ") + DateToText(von)
                                   + QStringLiteral(" bis ") + DateToText(bis));
    QCOMPARE(d->lblMinZeit->text(), DateToText(von));
    QCOMPARE(d->lblMaxZeit->text(), DateToText(bis));
    QCOMPARE(d->lvwGespr->Count(), 3);
    QCOMPARE(d->lvwGespr->ForeColor(1), QBColor(0));
    QCOMPARE(d->lvwGespr->ForeColor(2), QBColor(7));
    QCOMPARE(d->lvwGespr->ForeColor(3), QBColor(0));
    QCOMPARE(main.ZeitSumme, qint16(5));
    QCOMPARE(d->lblSumme->text(), QStringLiteral("5 Minuten"));
    // The new-period dialog was made for the provisional period and stays hidden.
    QVERIFY(main.Neu()->isHidden());
}

void tst_importrun::rowsCarryFieldsKeysAndGrey()
{
    frmMain main;
    // Both rules catch the same calls in the example, those to "22", so a call that matches two
    // rules must still be left out of the sum only once.
    setRules(main, 1, 0, 1, 0); // numbers up to 3 characters, zero units
    quickImport(main, *person, example());

    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->Count(), 30);
    // The list's columns are not in the order of callLine's parameters: the time stands before the
    // units and the duration, here 08:29:04, then 28, then 41:17,67.
    QCOMPARE(rowTexts(list, 1), (QList<QByteArray>{"1", "01713920042", "01.10.04", "08:29:04", "28",
                                                   "41:17,67", "1,74 \x80"}));
    QCOMPARE(list->SubItem(1, 6), QStringLiteral("1,74 €"));
    QCOMPARE(list->Text(30), QStringLiteral("30"));
    // Collects the row keys; a set drops duplicates, so 30 entries at the end prove that no two
    // rows share a key.
    QSet<QString> keys;
    for (int n = 1; n <= list->Count(); ++n) {
        QVERIFY(list->Key(n).startsWith(QStringLiteral("qf")));
        keys.insert(list->Key(n));
        QCOMPARE(list->Text(n), QString::number(n)); // file order
        // Calls to "22" (two characters, zero units) are the ignored ones.
        const bool ignored = list->SubItem(n, 1) == QStringLiteral("22");
        for (int j = 0; j <= 6; ++j)
            QCOMPARE(list->ForeColor(n, j), ignored ? QBColor(7) : QBColor(0));
    }
    QCOMPARE(keys.size(), 30);
    // 261 minutes in all; the five internal calls count 3 + 3 + 1 + 6 + 6.
    QCOMPARE(main.ZeitSumme, qint16(261 - 19));
    QCOMPARE(main.Zeile, QByteArray()); // the empty line that ended the data
}

void tst_importrun::importIntoOpenPeriod_data()
{
    QTest::addColumn<bool>("quick");
    QTest::newRow("QuickImport: new period from the file") << true;
    QTest::newRow("plain import: joins the open period") << false;
}

void tst_importrun::importIntoOpenPeriod()
{
    QFETCH(bool, quick);
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, example());
    // A QPointer turns null if the window is destroyed, so the comparison further down shows that
    // the second import kept the same window and did not build another.
    QPointer<frmDaten> first = main.Daten();
    const QString header = first->windowTitle();
    const QList<QByteArray> oldFirstRow = rowTexts(first->lvwGespr, 1);

    // Both calls are dated in January, outside the open October period. With the rules off they
    // still count, so the sum is the same for both kinds of import.
    const QString path = writeFile(*dir, "jan.txt",
                                   kHeader + minutesCall(1, 7, "15.01.04") + minutesCall(2, 1, "16.01.04"));
    if (quick)
        quickImport(main, *person, path);
    else
        plainImport(main, *person, path);

    QVERIFY(person->boxes.isEmpty()); // a period is open: no question either way
    QCOMPARE(main.Daten(), first.data());
    ListView *list = first->lvwGespr;
    // New calls go in above the old ones and keep their file order: 7 and 1 minutes become rows 1
    // and 2, and the former first row moves to 3. The total covers old and new rows, 261 + 8 =
    // 269.
    QCOMPARE(list->Count(), 32);
    QCOMPARE(list->SubItemBytes(1, 5), QByteArray("07:00,00"));
    QCOMPARE(list->SubItemBytes(2, 5), QByteArray("01:00,00"));
    QCOMPARE(rowTexts(list, 3), oldFirstRow);
    QCOMPARE(main.ZeitSumme, qint16(261 + 8));
    QCOMPARE(main.flOpen, vbTrue);
    // Only the quick import replaces the dates and the title, taking them from 15.01.04, the first
    // call in the new file. The rows of October stay in the list under the new period.
    if (quick) {
        QCOMPARE(main.Von, QDate(2004, 1, 15));
        QCOMPARE(main.Bis, QDate(2004, 2, 14));
        QCOMPARE(first->windowTitle(), QStringLiteral("Abrechnungszeitraum von 15.01.2004 bis 14.02.2004"));
    } else {
        QCOMPARE(main.Von, QDate(2004, 10, 1));
        QCOMPARE(main.Bis, QDate(2004, 10, 31));
        QCOMPARE(first->windowTitle(), header);
    }
}

void tst_importrun::questionAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("dialogAction"); // after No: 1 OK with the file, 2 OK and cancel the file
    QTest::addColumn<bool>("windowAfter");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    // The action is 0 where the new-period dialog is not expected to appear, as after Yes and
    // Cancel.
    QTest::newRow("Yes: automatic period") << int(vbYes) << 0 << true << 30 << QDate(2004, 10, 1)
                                           << QDate(2004, 10, 31);
    QTest::newRow("No, then OK: the chosen period") << int(vbNo) << 1 << true << 30 << QDate(2004, 10, 3)
                                                    << QDate(2004, 10, 20);
    // OK opens the window for the chosen period before the file is asked for, so a cancelled file
    // choice leaves an open period with no rows.
    QTest::newRow("No, OK, file choice cancelled") << int(vbNo) << 2 << true << 0 << QDate(2004, 10, 3)
                                                   << QDate(2004, 10, 20);
    QTest::newRow("Cancel: nothing") << int(vbCancel) << 0 << false << 0 << QDate() << QDate();
}

void tst_importrun::questionAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, dialogAction);
    QFETCH(bool, windowAfter);
    QFETCH(int, rows);
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    frmMain main;
    rulesOff(main);
    person->answers.push_back(answer);
    // A file is queued only for the runs that should import one. In the third row the dialog finds
    // the queue empty and counts as cancelled.
    if (answer == vbYes || dialogAction == 1)
        person->files.push_back(example());

    qint16 flImportInDialog = 0;
    int importsInDialog = 0;
    // The responder plays the user while the modal dialog is open, nested inside the trigger
    // below. A failed QVERIFY in it leaves only the lambda; the two captured values then keep
    // their zeros and the comparisons after the trigger fail.
    SetModalResponder([&](QWidget *w) {
        auto *dlg = qobject_cast<frmNeu *>(w);
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        flImportInDialog = main.flImport;
        dlg->mvwVon->setDate(QDate(2004, 10, 3));
        dlg->mvwBis->setDate(QDate(2004, 10, 20));
        // Counting file dialogs across the click shows that the import runs inside OK itself. A
        // count taken after the whole action could not tell this from a file dialog opened later
        // by the waiting run.
        const int before = person->fileDialogs;
        dlg->cmdOK->click();
        importsInDialog = person->fileDialogs - before;
    });
    main.mnuImportTxt->trigger();
    // Objects released with deleteLater go away only when their event is delivered. Doing that
    // here lets the checks below see the state that remains afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(person->boxes.size(), 1);
    const MsgCall &q = person->boxes.first();
    QCOMPARE(q.title, QStringLiteral("Frage"));
    // In VB's message box styles 35 is 3 for Yes, No and Cancel plus 32 for the question icon.
    QCOMPARE(q.style, 35);
    QCOMPARE(q.prompt, ImportQuestionText);
    QVERIFY(q.prompt.startsWith(QStringLiteral("Es ist noch kein Abrechnungszeitraum geöffnet. Für diese Aktion "
                                               "muss ein neuer Abrechnungszeitraum geöffnet werden. \r\n\r\nMöchten")));
    QVERIFY(q.prompt.contains(QStringLiteral("eröffnen?\r\n\r\nBei Klick auf 'Nein' werden Sie zur manuellen "
                                             "Eingabe des Start- und Enddatums aufgefordert.")));

    QCOMPARE(main.ZeitSumme, qint16(rows == 30 ? 261 : 0));
    QCOMPARE(main.DatenExists(), windowAfter);
    if (answer == vbNo) {
        QCOMPARE(flImportInDialog, vbTrue);
        QCOMPARE(importsInDialog, 1); // OK's import asked for its file at once
        QCOMPARE(person->fileDialogs, 1); // and the waiting run asked for none
        // The flag is up while the dialog is open, which is how OK knows that an import is
        // waiting, and must be down once the action ends.
        QCOMPARE(main.flImport, vbFalse);
    } else {
        QCOMPARE(person->fileDialogs, answer == vbYes ? 1 : 0);
    }
    if (windowAfter) {
        QCOMPARE(main.flOpen, vbTrue);
        QCOMPARE(main.Von, von);
        QCOMPARE(main.Bis, bis);
        QCOMPARE(main.Daten()->lvwGespr->Count(), rows);
        QCOMPARE(main.Daten()->windowTitle(), QStringLiteral("Abrechnungszeitraum von ") + DateToText(von)
                                                  + QStringLiteral(" bis ") + DateToText(bis));
    } else {
        QCOMPARE(main.flOpen, vbFalse);
        QCOMPARE(main.Von, QDate());
        QCOMPARE(main.Bis, QDate());
    }
}

void tst_importrun::cancelledFileDialogChangesNothing()
{
    frmMain main;
    rulesOff(main);

    // No period open: only the provisional period from the pickers is taken.
    person->answers.push_back(vbYes);
    main.mnuImportTxt->trigger();
    QCOMPARE(person->fileDialogs, 1);
    QVERIFY(!main.DatenExists());
    QCOMPARE(main.flOpen, vbFalse);
    // The pickers start at the session's date, 15.10.2004, and the end follows the same rule of
    // one month less a day: 14.11.2004.
    QCOMPARE(main.Von, QDate(2004, 10, 15));
    QCOMPARE(main.Bis, QDate(2004, 11, 14));

    // A period open: the window stays exactly as it was.
    quickImport(main, *person, example());
    frmDaten *d = main.Daten();
    const QString title = d->windowTitle();
    const QString sum = d->lblSumme->text();
    // Nothing is queued, so this file dialog is cancelled as well.
    main.mnuQuick->trigger();
    QCOMPARE(main.Daten(), d);
    QCOMPARE(d->lvwGespr->Count(), 30);
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->lblSumme->text(), sum);
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.Quick, vbFalse);
    // The running sum is back at 0 although nothing was read, while the label still shows the old
    // total. The label, not ZeitSumme, tells what the window displays after a cancelled choice.
    QCOMPARE(main.ZeitSumme, qint16(0));
    QCOMPARE(main.Von, QDate(2004, 10, 1));
}

void tst_importrun::headerOnlyFileAddsNoRow()
{
    frmMain main;
    quickImport(main, *person, fixture("header_then_empty_line.txt"));
    QVERIFY(person->boxes.isEmpty());
    frmDaten *d = main.Daten();
    // Without a first call there is no date to take a period from. The provisional dates stay, the
    // title keeps its unfilled form, and the whole allowance of 120 minutes remains, yet the
    // period counts as open.
    QCOMPARE(d->lvwGespr->Count(), 0);
    QCOMPARE(d->windowTitle(), QStringLiteral("Abrechnungszeitraum von...bis..."));
    QCOMPARE(main.Von, QDate(2004, 10, 15)); // from the pickers of a dialog made today
    QCOMPARE(main.Bis, QDate(2004, 11, 14));
    QCOMPARE(d->lblSumme->text(), QStringLiteral("0 Minuten"));
    QCOMPARE(d->lblRemaining->text(), QStringLiteral("120 Minuten"));
    QCOMPARE(main.flOpen, vbTrue);
}

void tst_importrun::sameFileTwice()
{
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, example());
    quickImport(main, *person, example());
    plainImport(main, *person, example());
    // Importing a file again is no error and no duplicate is dropped: three runs of 30 calls give
    // 90 rows.
    QCOMPARE(person->failures(), 0);
    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->Count(), 90);
    QSet<QString> keys;
    for (int n = 1; n <= list->Count(); ++n)
        keys.insert(list->Key(n));
    QCOMPARE(keys.size(), 90);
    // Each run's block repeats the others, for instance rows 1, 31 and 61. Since the texts are
    // equal, the keys checked above can't be built from a row's contents alone.
    for (int n = 1; n <= 30; ++n) {
        QCOMPARE(rowTexts(list, n), rowTexts(list, n + 30));
        QCOMPARE(rowTexts(list, n), rowTexts(list, n + 60));
    }
    QCOMPARE(main.ZeitSumme, qint16(3 * 261));
    QCOMPARE(main.Daten()->lblSumme->text(), QStringLiteral("783 Minuten"));
}

void tst_importrun::totals_data()
{
    QTest::addColumn<QByteArray>("calls");
    QTest::addColumn<qint16>("allowance");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("exceeded");
    QTest::addColumn<float>("barValue");

    // Each call is rounded up to a started minute: 03:00 counts 3, 00:30 counts 1 and 09:10 counts
    // 10, together 14, which leaves 120 - 14 = 106.
    QTest::newRow("14 of 120") << minutesCall(1, 3) + callLine(2, "0301", "06.10.04", "1", "00:30,00")
                                      + callLine(3, "0302", "07.10.04", "1", "09:10,00")
                               << qint16(120) << "14 Minuten" << "106 Minuten" << false << 14.0f;
    // 99 + 51 = 150 is 30 over the allowance. The bar is hidden in this case and its value stays
    // 0, as 150 would lie above its maximum of 120.
    QTest::newRow("150 of 120") << minutesCall(1, 99) + minutesCall(2, 51) << qint16(120) << "150 Minuten"
                                << "-30 Minuten" << true << 0.0f;
    // Using up the allowance exactly does not exceed it: the bar is full at 120 and stays visible,
    // and the remainder is 0 in the normal colour.
    QTest::newRow("equal to the allowance") << minutesCall(1, 99) + minutesCall(2, 21) << qint16(120)
                                            << "120 Minuten" << "0 Minuten" << false << 120.0f;
    // Zero units are ignored; the grey row's duration would fail CallMinutes.
    QTest::newRow("all grey, a bad duration on a grey row")
        << minutesCall(1, 20, "01.10.04", "0") + callLine(2, "0301", "06.10.04", "0", "1:0")
        << qint16(120) << "0 Minuten" << "120 Minuten" << false << 0.0f;
}

void tst_importrun::totals()
{
    QFETCH(QByteArray, calls);
    QFETCH(qint16, allowance);
    QFETCH(QString, sum);
    QFETCH(QString, remaining);
    QFETCH(bool, exceeded);
    QFETCH(float, barValue);
    frmMain main;
    setRules(main, 0, 0, 1, 0);
    // The allowance must be set before the import, which works out the remainder and the bar's
    // maximum as it fills the window.
    main.quotafon = allowance;
    quickImport(main, *person, writeFile(*dir, "calls.txt", kHeader + calls));

    QCOMPARE(person->failures(), 0);
    frmDaten *d = main.Daten();
    QCOMPARE(d->lblSumme->text(), sum);
    QCOMPARE(d->lblRemaining->text(), remaining);
    // QBColor(12) is VB's light red, the sign of an exceeded allowance; 0 is black.
    QCOMPARE(ForeColor(d->lblRemaining), exceeded ? QBColor(12) : QBColor(0));
    QCOMPARE(d->barMinuten->isHidden(), exceeded);
    QCOMPARE(d->lblNeg->isHidden(), !exceeded);
    QCOMPARE(d->barMinuten->Min(), 0.0f);
    QCOMPARE(d->barMinuten->Max(), float(allowance));
    QCOMPARE(d->barMinuten->Value(), barValue);
    QCOMPARE(d->lblMax->text(), QString::number(allowance));
    // The timeline of 01.10.2004 to 31.10.2004 on the 15th.
    QCOMPARE(d->barZeitraum->Max(), 30.0f);
    // From the 1st to the 15th 14 days have passed, and 30 - 14 leaves the 16 shown in the label.
    QCOMPARE(d->barZeitraum->Value(), 14.0f);
    QCOMPARE(d->lblRemTage->text(), QStringLiteral("16"));
    QVERIFY(d->shpOver->isHidden());
    QCOMPARE(main.flOpen, vbTrue);
}

void tst_importrun::raisedAllowanceShowsBarAgain()
{
    frmMain main;
    rulesOff(main);
    // The date has to change before the import, since the days display is worked out during it.
    // This first run puts both displays in their exceeded state, which the second must undo
    // completely.
    SetTodayForTesting(QDate(2004, 12, 1)); // the period is over: the days display shows it
    quickImport(main, *person, writeFile(*dir, "a.txt", kHeader + minutesCall(1, 99) + minutesCall(2, 51)));
    frmDaten *d = main.Daten();
    QVERIFY(d->barMinuten->isHidden());
    QVERIFY(!d->lblNeg->isHidden());
    QVERIFY(d->barZeitraum->isHidden());
    QCOMPARE(d->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));

    main.quotafon = 240; // raised in the options dialog
    SetTodayForTesting(QDate(2004, 10, 20));
    // A plain import keeps the October period. The total grows to 150 + 10 = 160 of 240, so 80
    // remain, and from the 20th to the 31st there are 11 days.
    plainImport(main, *person, writeFile(*dir, "b.txt", kHeader + minutesCall(1, 10)));
    QCOMPARE(d->lblSumme->text(), QStringLiteral("160 Minuten"));
    QCOMPARE(d->lblRemaining->text(), QStringLiteral("80 Minuten"));
    QCOMPARE(ForeColor(d->lblRemaining), QBColor(0));
    QVERIFY(!d->barMinuten->isHidden());
    QVERIFY(d->lblNeg->isHidden());
    QCOMPARE(d->barMinuten->Value(), 160.0f);
    QVERIFY(!d->barZeitraum->isHidden());
    QVERIFY(d->shpOver->isHidden());
    QCOMPARE(ForeColor(d->lblRemTage), QBColor(0));
    QCOMPARE(d->lblRemTage->text(), QStringLiteral("11"));
}

void tst_importrun::differenceOutOfRangeCountsAsExceeded()
{
    frmMain main;
    rulesOff(main);
    // The 110 calls make 10890 minutes, which still fits 16 bits, but -30000 - 10890 = -40890 lies
    // below the lowest value of -32768. So the subtraction fails, not the sum.
    main.quotafon = -30000;
    QByteArray calls;
    for (int i = 1; i <= 110; ++i)
        calls += minutesCall(i, 99);
    quickImport(main, *person, writeFile(*dir, "long.txt", kHeader + calls));
    QCOMPARE(person->failures(), 0);
    frmDaten *d = main.Daten();
    QCOMPARE(d->lblSumme->text(), QStringLiteral("10890 Minuten"));
    // The failed test went on with the steps of an exceeded allowance; the
    // difference's text and the bar's range failed and were passed over.
    QCOMPARE(ForeColor(d->lblRemaining), QBColor(12));
    QVERIFY(d->barMinuten->isHidden());
    QVERIFY(!d->lblNeg->isHidden());
    QCOMPARE(d->lblRemaining->text(), QStringLiteral("00 Minuten"));
    QVERIFY(d->barMinuten->Value() <= d->barMinuten->Max());
    QCOMPARE(d->lblMax->text(), QStringLiteral("-30000"));
    // The timeline and the open flag are checked too, to show that the steps after the failed ones
    // were still carried out.
    QCOMPARE(d->lblRemTage->text(), QStringLiteral("16"));
    QCOMPARE(main.flOpen, vbTrue);
}

void tst_importrun::displayHandlerClampsBothBars()
{
    frmMain main;
    // Daten() gives a window here without any import, so the bars can be set by hand. Tests that
    // expect no window therefore ask DatenExists() instead.
    frmDaten *d = main.Daten();
    d->barMinuten->SetMax(120);
    d->barMinuten->SetValue(100);
    d->barMinuten->SetMax(50); // the value stays above the new maximum
    d->barZeitraum->SetMax(30);
    d->barZeitraum->SetValue(20);
    d->barZeitraum->SetMax(25); // within it

    bool ran = false;
    // A step that succeeds leaves the bars untouched, even the minutes bar at 100 with a maximum
    // of 50. The repair belongs to the failure path alone.
    RunDisplayStep(*d, [&] { ran = true; });
    QVERIFY(ran);
    QCOMPARE(d->barMinuten->Value(), 100.0f); // nothing failed, nothing repaired

    // 500 is refused, and the handler then pulls the minutes bar from 100 down to its maximum of
    // 50. The days bar stands at 20 of 25 and is left as it is.
    RunDisplayStep(*d, [&] { d->barMinuten->SetValue(500); });
    QCOMPARE(d->barMinuten->Value(), 50.0f);
    QCOMPARE(d->barZeitraum->Value(), 20.0f);

    // The failing step has nothing to do with either bar, yet the days bar still goes from 20 down
    // to 10: the handler repairs both bars whatever step failed.
    d->barZeitraum->SetMax(10);
    RunDisplayStep(*d, [] { throw VbError("any display step"); });
    QCOMPARE(d->barZeitraum->Value(), 10.0f);
}

void tst_importrun::timelineStepsGoThroughDisplayHandler()
{
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, example());
    // A period ending before it starts: the days bar refuses its maximum.
    main.Von = QDate(2004, 10, 31);
    main.Bis = QDate(2004, 10, 1);
    // This has to be a plain import, since a quick one would replace the reversed dates with a
    // period from the file. The span from 31.10 to 01.10 would be a maximum of -30, so the bar
    // keeps the 30 of the first import.
    plainImport(main, *person, writeFile(*dir, "b.txt", kHeader + minutesCall(1, 10)));
    QCOMPARE(person->failures(), 0);
    frmDaten *d = main.Daten();
    QCOMPARE(d->barZeitraum->Max(), 30.0f); // the failed step was passed over
    QVERIFY(d->barZeitraum->isHidden());
    QVERIFY(!d->shpOver->isHidden());
    // The session's date, the 15th, is past the end set to 01.10, so the later timeline steps show
    // the period as over.
    QCOMPARE(d->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
    QCOMPARE(d->lblMax->text(), QStringLiteral("120"));
    QCOMPARE(d->lblSumme->text(), QStringLiteral("271 Minuten"));
    QCOMPARE(main.flOpen, vbTrue);
}

void tst_importrun::busyPointerWhileReading()
{
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, example());
    QVERIFY(!QGuiApplication::overrideCursor());

    // The header is written while the file is read.
    QList<int> shapes;
    // The slot runs in the middle of the import, when the title changes, and notes the pointer's
    // shape at that moment, or -1 if no override is set.
    connect(main.Daten(), &QWidget::windowTitleChanged, this, [&shapes] {
        const QCursor *c = QGuiApplication::overrideCursor();
        shapes << (c ? int(c->shape()) : -1);
    });
    // The dates must differ from the open October period, as Qt sends the signal only when the
    // title really changes. The single entry in the list also shows that the header is written
    // once.
    quickImport(main, *person, writeFile(*dir, "jan.txt", kHeader + minutesCall(1, 3, "15.01.04")));
    QCOMPARE(shapes, QList<int>{int(Qt::WaitCursor)});
    QVERIFY(!QGuiApplication::overrideCursor());

    // A failure takes the pointer back before its message.
    quickImport(main, *person, fixture("three_lines_only.txt"));
    QCOMPARE(person->failures(), 1);
    QVERIFY(!person->boxes.last().busyPointer);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_importrun::badFileIntoOpenPeriod()
{
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, example());
    QPointer<frmDaten> old = main.Daten();
    QCOMPARE(old->lvwGespr->Count(), 30);

    plainImport(main, *person, fixture("blank_call_line.txt"));
    // The pointer is null only if the window itself was destroyed; a window that was merely hidden
    // would fail here.
    QVERIFY(old.isNull()); // closed with all its rows, those of the first import too
    QVERIFY(!main.DatenExists());
    QCOMPARE(person->failures(), 1);
    const MsgCall &m = person->boxes.last();
    QCOMPARE(m.style, 16);
    QCOMPARE(m.prompt, QStringLiteral("Es ist ein allgemeiner Fehler aufgetreten. Wahrscheinlich hat die zu "
                                      "importierende Datei ein falsches Format oder ist beschädigt."));
    QCOMPARE(main.flOpen, vbFalse);
    QCOMPARE(main.Von, QDate(2004, 10, 1)); // the period's dates stay as they were
    QCOMPARE(main.ZeitSumme, qint16(0));
}

void tst_importrun::failureKeepsValuesReached()
{
    frmMain main;
    rulesOff(main);

    // No period open: the window made for the import goes again.
    quickImport(main, *person, fixture("three_lines_only.txt"));
    QCOMPARE(person->failures(), 1);
    QVERIFY(!main.DatenExists());
    // This file breaks off before a first call gives its date, so the provisional period is the
    // last one reached.
    QCOMPARE(main.Von, QDate(2004, 10, 15)); // the provisional period from the pickers
    QCOMPARE(main.Bis, QDate(2004, 11, 14));

    // The automatic period was taken before the second line failed.
    quickImport(main, *person,
                writeFile(*dir, "units.txt",
                          kHeader + minutesCall(1, 3, "15.01.04") + callLine(2, "0301", "16.01.04", "x", "01:00,00")));
    QCOMPARE(person->failures(), 2);
    QCOMPARE(main.Von, QDate(2004, 1, 15));
    QCOMPARE(main.Bis, QDate(2004, 2, 14));
    QCOMPARE(main.flOpen, vbFalse);

    // The sum stops at the last minutes it could hold.
    QByteArray many;
    // 330 calls of 99 minutes make 32670; one more would make 32769, above the 16-bit limit of
    // 32767. The 331st is thus the first that fails, and the sum stays at 32670.
    for (int i = 1; i <= 331; ++i)
        many += minutesCall(i, 99);
    quickImport(main, *person, writeFile(*dir, "many.txt", kHeader + many));
    QCOMPARE(person->failures(), 3);
    QCOMPARE(main.ZeitSumme, qint16(330 * 99));
    QVERIFY(!main.DatenExists());
}

// Each bad input ends in the general import failure, with an open period
// before it, and the program goes on: the next import works in a fresh window.
// A file that shrinks while it is read has no case here: the reader takes the
// whole file in one read at opening and never goes back to it, so a file cut
// short during that read gives a shorter list, judged like any other, and a
// change afterwards reaches nothing.
void tst_importrun::badInput_data()
{
    QTest::addColumn<QByteArray>("content"); // written to a file unless path is set
    // The directory does not exist yet when this function runs, so the paths that depend on it are
    // marked with a leading "?" and resolved in badInput. "?pipe" and "?huge" belong to them too,
    // while /dev/null is used as it stands.
    QTest::addColumn<QString>("path");       // "" a file of content; "?dir", "?missing", "?unreadable"
    QTest::addColumn<bool>("rules");

    // The bytes come from a linear congruential generator with a fixed start, so each run tests
    // the same data. The high byte is used because the low bits of such a generator repeat after a
    // short cycle.
    QByteArray binary(64 * 1024, '\0');
    quint32 x = 12345;
    for (char &c : binary) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    const QByteArray good = minutesCall(1, 3);
    // The NUL bytes have an explicit length and so are real content; the CR LF makes them a
    // complete line that reaches the parsing of calls.
    QByteArray nulLine(112, '\0');
    nulLine += "\r\n";

    QTest::newRow("binary data") << binary << QString() << false;
    QTest::newRow("binary data after a header") << kHeader + binary << QString() << true;
    QTest::newRow("NUL bytes only") << QByteArray(4096, '\0') << QString() << false;
    QTest::newRow("a call line of NUL bytes") << kHeader + good + nulLine << QString() << false;
    QTest::newRow("a single line of 10 MB") << QByteArray(10 << 20, 'x') << QString() << false;
    QTest::newRow("a call line of 10 MB") << kHeader + QByteArray(10 << 20, '7') + "\r\n" << QString() << true;
    QTest::newRow("CR only") << QByteArray(100000, '\r') << QString() << false;
    QTest::newRow("empty file") << QByteArray() << QString() << false;
    QTest::newRow("three lines") << QByteArray() << fixture("three_lines_only.txt") << false;
    QTest::newRow("blank call line") << QByteArray() << fixture("blank_call_line.txt") << false;
    QTest::newRow("bad date") << kHeader + good + callLine(2, "0301", "32.10.04", "1", "01:00,00") << QString()
                              << false;
    // The second character of this date is the letter O, not a zero. It stands in the first call,
    // so the failure comes where the period itself is to be taken.
    QTest::newRow("bad date, first line of an automatic period")
        << kHeader + callLine(1, "0301", "1O.10.04", "1", "01:00,00") << QString() << true;
    QTest::newRow("bad units") << kHeader + good + callLine(2, "0301", "06.10.04", "1x", "01:00,00") << QString()
                               << true;
    QTest::newRow("empty units") << kHeader + callLine(1, "0301", "06.10.04", "", "01:00,00") << QString()
                                 << false;
    QTest::newRow("duration shorter than 5 characters")
        << kHeader + good + callLine(2, "0301", "06.10.04", "1", "1:00") << QString() << false;
    QTest::newRow("duration of no number") << kHeader + callLine(1, "0301", "06.10.04", "1", "ab:cd,ef")
                                           << QString() << true;
    QByteArray many;
    // The same 331 calls of 99 minutes as above: the total passes 32767 only with the last one.
    for (int i = 1; i <= 331; ++i)
        many += minutesCall(i, 99);
    QTest::newRow("sum above 32767 minutes") << kHeader + many << QString() << false;
    QTest::newRow("missing path") << QByteArray() << QStringLiteral("?missing") << false;
    QTest::newRow("a directory") << QByteArray() << QStringLiteral("?dir") << false;
    QTest::newRow("no read permission") << good << QStringLiteral("?unreadable") << false;
    QTest::newRow("a named pipe") << QByteArray() << QStringLiteral("?pipe") << false;
    // /dev/zero too, which would never end: every device is refused before it is opened.
    QTest::newRow("a device") << QByteArray() << QStringLiteral("/dev/null") << false;
    QTest::newRow("larger than any call list") << QByteArray() << QStringLiteral("?huge") << false;
}

void tst_importrun::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, path);
    QFETCH(bool, rules);

    // Declared out here so that the pipe outlives the import and can be asked afterwards whether
    // it was opened.
    std::unique_ptr<NamedPipe> pipe;
    if (path.isEmpty()) {
        path = writeFile(*dir, "bad.txt", content);
    } else if (path == QLatin1String("?missing")) {
        path = dir->filePath("no such file.TXT");
    } else if (path == QLatin1String("?dir")) {
        path = dir->path();
    } else if (path == QLatin1String("?unreadable")) {
        // The content is a valid list, so nothing but the missing permission can make this import
        // fail.
        path = writeFile(*dir, "locked.txt", kHeader + content);
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QFile probe(path);
        // Root may read the file in spite of its permissions, and the import would then succeed.
        // The probe finds this out and skips the row.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission (root)");
    } else if (path == QLatin1String("?pipe")) {
        QF_SKIP_ON_WINDOWS("Windows has no named pipes in the file system");
        path = dir->filePath("pipe.TXT");
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->made());
    } else if (path == QLatin1String("?huge")) {
        path = writeFile(*dir, "huge.TXT", kHeader + minutesCall(1, 3));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::ReadWrite));
        // One byte over the limit is the smallest size to be refused. The file starts with a valid
        // header and call, so its beginning gives no reason to reject it.
        QVERIFY(huge.resize(CallListFile::MaxBytes + 1)); // sparse: no room taken on the disk
    }

    frmMain main;
    if (rules)
        setRules(main, 1, 1, 1, 1);
    else
        rulesOff(main);
    main.Options()->lstIgnore->addItem(QStringLiteral("0190"));
    // A good import comes first, so that each bad input meets an open period with rows and has to
    // close it.
    quickImport(main, *person, example());
    QPointer<frmDaten> old = main.Daten();

    quickImport(main, *person, path);
    QCOMPARE(person->failures(), 1);
    QCOMPARE(person->boxes.last().prompt, ImportFailureText);
    QCOMPARE(person->boxes.last().style, 16);
    QVERIFY(old.isNull());
    QVERIFY(!main.DatenExists());
    QCOMPARE(main.flOpen, vbFalse);
    QVERIFY(!QGuiApplication::overrideCursor());
    // Opening a pipe for reading normally blocks until something writes to it, which would hang
    // the program. So it must be refused unopened, not just fail later.
    if (pipe)
        QVERIFY(!pipe->openedForReading());

    // The same window object of frmMain carries on. Exactly 30 rows and 261 minutes show that
    // nothing of the failed import was left behind, and the failure count stays at 1.
    rulesOff(main);
    quickImport(main, *person, example());
    QCOMPARE(person->failures(), 1);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 30);
    QCOMPARE(main.ZeitSumme, qint16(261));
    QCOMPARE(main.flOpen, vbTrue);
}

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in that same file,
// after the class definition.
QF_TEST_MAIN(tst_importrun)
#include "tst_importrun.moc"

void tst_importrun::largeFileIntoNewWindow_data()
{
    QTest::addColumn<int>("calls");     // before the empty line, if any
    QTest::addColumn<int>("after");     // calls after an empty line
    QTest::addColumn<int>("firstLonger"); // blanks after the first call's fields
    // 60000 rows are more than a signed 16-bit counter can hold, so counting and indexing must not
    // go through one.
    QTest::newRow("lines of one length") << 60000 << 0 << 0;
    // The 30000 calls after the empty line last one minute each. If they were read, the sum would
    // be 8571 + 30000 = 38571, above 32767, and the import would fail.
    QTest::newRow("an empty line ends the calls early") << 60000 << 30000 << 0;
    QTest::newRow("the first line longer than the others") << 60000 << 0 << 100;
}

// A large file into a new window: the list, its view and the totals hold the
// calls of the file, however far the length of its first line misleads.
void tst_importrun::largeFileIntoNewWindow()
{
    QFETCH(int, calls);
    QFETCH(int, after);
    QFETCH(int, firstLonger);
    QByteArray content = kHeader;
    int minutes = 0;
    for (int i = 1; i <= calls; ++i) {
        // Only each seventh call counts a minute, which keeps the sum small: 60000 / 7 gives 8571,
        // well inside 16 bits.
        QByteArray line = minutesCall(i, i % 7 == 0 ? 1 : 0);
        minutes += i % 7 == 0 ? 1 : 0;
        // Inserts the blanks in front of the closing CR LF, so they lengthen the line and leave
        // its end intact.
        if (i == 1)
            line.insert(line.size() - 2, QByteArray(firstLonger, ' '));
        content += line;
    }
    if (after > 0) {
        content += "\r\n";
        for (int i = 1; i <= after; ++i)
            content += minutesCall(calls + i, 1);
    }
    frmMain main;
    rulesOff(main);
    quickImport(main, *person, writeFile(*dir, QStringLiteral("large.txt"), content));
    QVERIFY(main.DatenExists());
    ListView *list = main.Daten()->lvwGespr;
    // The list, its model and the row header each report a count of their own. All three must
    // agree, so a header left with too many or too few rows is noticed.
    QCOMPARE(list->Count(), calls);
    QCOMPARE(list->model()->rowCount(), calls);
    QCOMPARE(list->verticalHeader()->count(), calls);
    QCOMPARE(list->Text(calls), QString::number(calls));
    QCOMPARE(main.ZeitSumme, qint16(minutes));
}
