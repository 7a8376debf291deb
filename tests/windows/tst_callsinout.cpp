/*
 * Exercises how call lists come into the program, through the file dialog, the command line or a
 * drop, and how their rows go out again, to the clipboard or to a CSV file. The import tests write
 * small lists into the session's temporary folder, drive a frmMain as a user would, and compare an
 * Outcome taken before with one taken after, or the outcomes of two windows. Answers to dialogs
 * are queued in person before the action that asks for them, and message boxes are collected there
 * as they appear. A drop only hands the file over; its import runs when settle() turns the event
 * loop, so results are read after that. The export tests hold the streamed texts against the same
 * rows built as a table in memory.
 */
#include "qftest.h"
#include "support/calllines.h"
#include "support/importsession.h"
#include "support/person.h"
#include "support/progress.h"

#include "app/frmMain.h"
#include "import/fileimport.h"
#include "app/importrun.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/listcopy.h"
#include "vb/backgroundwork.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/filedialog.h"
#include "vb/filename.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <QUrl>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Only what the tests vary is a parameter. The telephone number is fixed, and units stays "1"
// unless a test needs a call without a charge unit ("0") or a cell that is no number ("1x").
QByteArray callLine(int entry, const QByteArray &date, int minutes, const QByteArray &units = "1")
{
    return QfTest::CallRow(entry, "03023125117", date, units, QfTest::WholeMinutes(minutes));
}

using QfTest::kHeader;

QString example()
{
    return QfTest::ExampleFile();
}

QString writeFile(const QString &path, const QByteArray &content)
{
    return QfTest::WriteTestFile(path, content);
}

using Box = QfTest::MsgCall;
using QfTest::Person;

// Everything an import leaves in the main window and the period window.
struct Outcome
{
    // While this is false, the rows, colours and texts below stay empty, because outcome() returns
    // before it reads them. The sum, the open flag and the two dates are filled either way.
    bool window = false;
    QList<QList<QByteArray>> rows;
    QList<QColor> colours;
    qint16 sum = 0;
    qint16 open = 0;
    QDate von, bis;
    QString caption, summe, remaining, remTage;

    // Defaulted, so a field added to the struct is compared without further work. Two outcomes are
    // equal only if cells, colours, totals and captions agree.
    bool operator==(const Outcome &) const = default;
};

// Takes a snapshot by value, so it stays as it was while later imports change the window. The
// tests take one before an import that must be refused and compare it with one taken afterwards.
Outcome outcome(frmMain &main)
{
    Outcome o;
    o.sum = main.ZeitSumme;
    o.open = main.flOpen;
    o.von = main.Von;
    o.bis = main.Bis;
    // Asked before Daten() is called: Daten() hands out a window even on a main window that has
    // imported nothing, as menuOffersWhatApplies uses it, so a snapshot must not call it without
    // need.
    o.window = main.DatenExists();
    if (!o.window)
        return o;
    frmDaten *d = main.Daten();
    // Rows count from 1 and cells from 0, so the loops run to Count() inclusive and over the seven
    // cells 0 to 6.
    for (int i = 1; i <= d->lvwGespr->Count(); ++i) {
        QList<QByteArray> r;
        for (int j = 0; j <= 6; ++j)
            r << d->lvwGespr->SubItemBytes(i, j);
        o.rows << r;
        o.colours << d->lvwGespr->ForeColor(i);
    }
    o.caption = d->windowTitle();
    o.summe = d->lblSumme->text();
    o.remaining = d->lblRemaining->text();
    o.remTage = d->lblRemTage->text();
    return o;
}

// The path is queued first because trigger() runs the import before it returns, and the file
// dialog takes its answer from person.files on the way.
void dialogQuickImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuQuick->trigger();
}

// The result belongs to the caller. The tests pass it to drop(), which deletes it.
QMimeData *filesMime(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// A drag over target and its drop; true when the drop was taken.
bool drop(QWidget *target, QMimeData *mime)
{
    // Both events are sent directly, so the target has answered them when sendEvent() returns. The
    // drop is sent even after a refused enter, and the result is true only if both were accepted.
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
    const bool taken = enter.isAccepted() && dropEvent.isAccepted();
    // The events do not own the mime data, so it is freed here. The import runs later, in
    // settle(), and by then the window must have taken the paths out of it.
    delete mime;
    return taken;
}

// Lets work that a drop has put off run to its end. Without this call after drop(), a test would
// look at the rows before the import has happened.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The three ways a file comes to the import.
enum class Way { Dialog, CommandLine, Drop };

// The path as the program's own arguments give it: the system's bytes, on
// Windows the command line's UTF-16 text.
void commandLineImport(frmMain &main, const QString &path)
{
#ifdef Q_OS_WIN
    // The list starts with the program's name, as a real command line does; CommandLinePaths
    // leaves that first entry out.
    main.ImportFiles(CommandLinePaths(QStringList{QStringLiteral("quotafon-total"), path}));
#else
    // Both byte arrays are named variables because argv points into them, and they have to outlive
    // the call.
    QByteArray program = "quotafon-total";
    QByteArray name = NativeNameOfPath(path);
    char *argv[] = {program.data(), name.data(), nullptr};
    // The count is 2, the program's name and the file. The closing null pointer is not counted, as
    // in the argv of main().
    main.ImportFiles(CommandLinePaths(2, argv));
#endif
}

// Brings one file in by the given way and returns when the import is over. The dialog and the
// command line work within the call, while the drop needs settle() behind it.
void importBy(Way way, frmMain &main, Person &p, const QString &path)
{
    switch (way) {
    case Way::Dialog:
        dialogQuickImport(main, p, path);
        break;
    case Way::CommandLine:
        commandLineImport(main, path);
        break;
    case Way::Drop:
        // Dropped on the period window, so a test that uses this way opens a period first. The
        // drop on the main window is covered by drops().
        QVERIFY(drop(main.Daten(), filesMime({path})));
        settle();
        break;
    }
}

// A file named by the system's bytes, which need be no UTF-8.
QString writeNativeFile(const QByteArray &name, const QByteArray &content)
{
    // fopen() takes the name byte for byte. That matters for a name holding a lone 0xE4, which is
    // no valid UTF-8 and would not come out of an ordinary QString in the same form.
    FILE *f = std::fopen(name.constData(), "wb");
    if (!f || std::fwrite(content.constData(), 1, size_t(content.size()), f) != size_t(content.size()))
        qFatal("cannot write %s", name.constData());
    std::fclose(f);
    return PathFromNativeName(name);
}

} // namespace

// Qt Test runs a slot that has a partner ending in _data once for each row the partner adds, with
// init() before and cleanup() after each run. So each data row starts with a new temporary folder
// and no message boxes, and no test can lean on files another one wrote.
class tst_callsinout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void givenFileImportsAsIfChosen_data();
    void givenFileImportsAsIfChosen();
    void severalFilesInOrder();
    void badPath_data();
    void badPath();
    void badFileGetsTheGeneralError();
    void sameBytesEveryWay_data();
    void sameBytesEveryWay();
    void nameThatIsNoUtf8();
    void typedNameWithoutExtension();
    void commandLinePaths_data();
    void commandLinePaths();
    void desktopEntryPassesTheFile();

    void drops_data();
    void drops();
    void fileVanishesBeforeItIsRead();

    void streamedTextsAreTheTables_data();
    void streamedTextsAreTheTables();
    void streamedTextsStopWhenTold();
    void copyOfEverySelectedRowIsTheCopyOfAll();
    void cancelledCopyOrSaveLeavesAllAsItWas_data();
    void cancelledCopyOrSaveLeavesAllAsItWas();
    void tsvCell_data();
    void tsvCell();
    void ctrlCCopiesSelectedRows();
    void copyAllRows();
    void menuOffersWhatApplies();

private:
    // Owns what the two pointers below refer to. They are valid from init() to cleanup() only.
    std::unique_ptr<QfTest::ImportSession> session;
    Person *person = nullptr;
    QTemporaryDir *dir = nullptr;
};

void tst_callsinout::init()
{
    session = std::make_unique<QfTest::ImportSession>();
    person = &session->person;
    dir = &session->dir;
}

void tst_callsinout::cleanup()
{
    // The pointers are cleared before the session they point into is destroyed. The main windows
    // are local to the test functions, so they are already gone by now.
    person = nullptr;
    dir = nullptr;
    session.reset();
}

void tst_callsinout::givenFileImportsAsIfChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("periodOpen");
    QTest::newRow("sample, no period open") << "Gespraeche_Oktober_2004.TXT" << false;
    QTest::newRow("sample, period open") << "Gespraeche_Oktober_2004.TXT" << true;
    QTest::newRow("blanks and umlauts in the name") << "Gespräche im Oktober (ß) 2004.TXT" << false;
}

void tst_callsinout::givenFileImportsAsIfChosen()
{
    QFETCH(QString, name);
    QFETCH(bool, periodOpen);
    const QString path = dir->filePath(name);
    QVERIFY(QFile::copy(example(), path));
    // Written in either case, but imported only when the row asks for an open period.
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));

    // Two main windows with the same history: one gets the file through the dialog, the other by
    // name. Whatever differs between them afterwards comes from the way in.
    frmMain chosen;
    frmMain given;
    if (periodOpen) {
        dialogQuickImport(chosen, *person, earlier);
        dialogQuickImport(given, *person, earlier);
    }
    dialogQuickImport(chosen, *person, path);
    // Counted after the chosen window's import, which did use the dialog, so that a dialog opened
    // by ImportFiles() alone would raise the number.
    const int dialogsBefore = person->fileDialogs;
    given.ImportFiles({path});

    QCOMPARE(person->fileDialogs, dialogsBefore); // no dialog: the file stands in for its answer
    QCOMPARE(person->boxes.size(), 0);
    QCOMPARE(given.comdlgImportTxt.FileName, path);
    // Without this check two failed imports would pass as well, since two empty outcomes are
    // equal.
    QVERIFY(outcome(given).rows.size() > 0);
    QCOMPARE(outcome(given), outcome(chosen));
    QCOMPARE(given.Quick, qint16(0));
}

void tst_callsinout::severalFilesInOrder()
{
    // The files differ in month and in number of calls, so the list's order shows which one was
    // imported last. Both are given in a single call of ImportFiles().
    const QString a = writeFile(dir->filePath("a.txt"), kHeader + callLine(1, "01.10.04", 10));
    const QString b = writeFile(dir->filePath("b.txt"), kHeader + callLine(1, "05.11.04", 20) + callLine(2, "06.11.04", 5));
    frmMain main;
    main.ImportFiles({a, b});
    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->Count(), 3);
    // b came second: its rows stand ahead of a's, and its first call gives the period.
    QCOMPARE(list->SubItem(1, 2), QStringLiteral("05.11.04"));
    QCOMPARE(list->SubItem(2, 2), QStringLiteral("06.11.04"));
    QCOMPARE(list->SubItem(3, 2), QStringLiteral("01.10.04"));
    QCOMPARE(main.Von, QDate(2004, 11, 5));
    // 10 minutes from a and 20 + 5 from b: the second file adds to the sum and does not start it
    // anew.
    QCOMPARE(main.ZeitSumme, qint16(35));
    QCOMPARE(person->boxes.size(), 0);
}

// The kind chooses what badPath() puts at the path, and says is the part of the message that gives
// the reason. A kind without a branch of its own is used as a file name that is never written,
// which is how "missing ä ö ü" tests the spelling of the name in the message.
void tst_callsinout::badPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing" << "gibt es nicht.";
    QTest::newRow("folder") << "folder" << "ist ein Ordner und keine Datei.";
    QTest::newRow("pipe") << "pipe" << "ist keine gewöhnliche Datei.";
    QTest::newRow("missing, blanks and umlauts") << "missing ä ö ü" << "gibt es nicht.";
    QTest::newRow("larger than 1 GiB") << "huge" << "ist zu groß. Importiert werden Dateien bis 1 GiB.";
}

void tst_callsinout::badPath()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QString path;
    if (kind == QLatin1String("folder")) {
        path = dir->filePath("Ordner");
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("pipe")) {
        QF_SKIP_ON_WINDOWS("Windows has no named pipes in the file system");
#ifndef Q_OS_WIN
        path = dir->filePath("pipe");
        // Nothing ever writes to this pipe, so an import that opened it for reading in the usual
        // way would wait without end. It has to be recognised as no ordinary file before that.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (kind == QLatin1String("huge")) {
        // The content begins as a good list, so its size is the only ground for refusing it.
        path = writeFile(dir->filePath("GROSS.TXT"), kHeader + callLine(1, "01.10.04", 10));
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::ReadWrite));
        // 2 to the power of 30 is 1 GiB, and the one byte more makes this the smallest size that
        // must be refused.
        QVERIFY(huge.resize((qint64(1) << 30) + 1)); // sparse: no room taken on the disk
    } else {
        path = dir->filePath(kind + ".TXT");
    }
    const QString good = writeFile(dir->filePath("good.txt"), kHeader + callLine(1, "01.10.04", 10));

    frmMain main;
    dialogQuickImport(main, *person, good);
    // Taken with the good file's period open, so that the comparison below proves that a refusal
    // touches neither the rows nor the totals.
    const Outcome before = outcome(main);
    // A bad path between two good ones: each good one is imported, the bad one only reported.
    main.ImportFiles({path});
    QCOMPARE(person->boxes.size(), 1);
    const Box box = person->boxes.first();
    QCOMPARE(box.style, 16);
    QCOMPARE(box.title, QStringLiteral("Fehler beim Importieren"));
    // The path must stand between German quotation marks and with the system's own separators,
    // which are backslashes on Windows.
    QVERIFY2(box.prompt.contains(QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“")),
             qPrintable(box.prompt));
    QVERIFY2(box.prompt.contains(says), qPrintable(box.prompt));
    QVERIFY(box.prompt.endsWith(QStringLiteral(" Es wurde nichts importiert.")));
    QVERIFY(!box.busyPointer);
    Outcome after = outcome(main);
    QCOMPARE(after, before); // the open period and its rows stay

    main.ImportFiles({good, path, good});
    // The one box from before and one for the bad path in the middle; the two good files are
    // silent.
    QCOMPARE(person->boxes.size(), 2);
    // One row from the dialog's import and one from each mention of good. The same file given
    // twice is added twice, as repeated calls are not merged.
    QCOMPARE(main.Daten()->lvwGespr->Count(), 3);

    // No period open: nothing at all is created.
    frmMain fresh;
    fresh.ImportFiles({path});
    QVERIFY(!fresh.DatenExists());
    QCOMPARE(fresh.flOpen, qint16(0));
}

// The file dialog's file fails with the general failure, which closes the
// period window; the same file given by name is refused and the period stays.
void tst_callsinout::badFileGetsTheGeneralError()
{
    const QString bad = writeFile(dir->filePath("bad.txt"), "only one line\r\n");
    const QString good = writeFile(dir->filePath("good.txt"), kHeader + callLine(1, "01.10.04", 10));
    // Both windows open the same period first, so that there is something the failure can close in
    // one and must leave alone in the other.
    frmMain chosen;
    frmMain given;
    dialogQuickImport(chosen, *person, good);
    dialogQuickImport(given, *person, good);
    const Outcome before = outcome(given);
    // The order of these two imports fixes the order of the boxes: number 0 belongs to the dialog,
    // number 1 to the file given by name.
    dialogQuickImport(chosen, *person, bad);
    given.ImportFiles({bad});
    QCOMPARE(person->boxes.size(), 2);
    QCOMPARE(person->boxes[0].prompt, ImportFailureText);
    QVERIFY(!chosen.DatenExists());
    QCOMPARE(person->boxes[1].prompt, QStringLiteral("Die Datei „") + QDir::toNativeSeparators(bad)
                                          + QStringLiteral("“ ist keine Gesprächsliste von PhoneMaster: Sie endet "
                                                           "vor Zeile 4, der ersten Gesprächszeile. Es wurde nichts "
                                                           "importiert."));
    QCOMPARE(person->boxes[1].style, 16);
    QCOMPARE(person->boxes[1].title, QStringLiteral("Fehler beim Importieren"));
    QCOMPARE(outcome(given), before);
}

void tst_callsinout::sameBytesEveryWay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("calls");   // the rows the file adds; -1: the import fails
    QTest::addColumn<int>("line");    // the line a refusal names; 0: none
    QTest::addColumn<QString>("says"); // what a refusal says besides

    const QByteArray c1 = callLine(1, "01.10.04", 10);
    const QByteArray c2 = callLine(2, "02.10.04", 4);
    const QString noCall = QStringLiteral("ist keine Gesprächszeile.");

    // A PNG picture: its signature gives two short lines, then binary data.
    QByteArray png = "\x89PNG\r\n\x1a\n";
    // The start value is fixed, so the "binary data" is the same in each run and a failure can be
    // repeated. The unsigned arithmetic wraps at 32 bits by definition.
    quint32 x = 2004;
    for (int i = 0; i < 400; ++i) {
        x = x * 1664525u + 1013904223u;
        // The upper eight bits are taken because the lower bits of such a generator repeat after
        // short periods.
        const char c = char(x >> 24);
        png += i == 200 ? '\n' : c == '\n' ? '\xff' : c;
    }
    QTest::newRow("PNG picture") << png << -1 << 4 << noCall;
    QTest::newRow("two Ctrl-Z after the last call") << kHeader + c1 + c2 + "\x1a\x1a" << -1 << 6 << noCall;
    QTest::newRow("Ctrl-Z and a line end after the last call") << kHeader + c1 + c2 + "\x1a\r\n" << -1 << 6 << noCall;
    QTest::newRow("one Ctrl-Z after the last call") << kHeader + c1 + c2 + "\x1a" << 2 << 0 << QString();
    // The text behind the empty line would be refused as a call. That the file imports with one
    // call shows that reading stops at the empty line.
    QTest::newRow("an empty line ends the calls") << kHeader + c1 + "\r\n" + "no call\r\n" << 1 << 0 << QString();
    // chopped(2) takes away the carriage return and line feed of c2, so the file ends within its
    // last line, and that line must still count.
    QTest::newRow("last call without a line end") << kHeader + c1 + c2.chopped(2) << 2 << 0 << QString();
    QTest::newRow("LF line ends") << QByteArray(kHeader + c1 + c2).replace("\r\n", "\n") << 2 << 0 << QString();
    QTest::newRow("header, then an empty line") << kHeader + "\r\n" << 0 << 0 << QString();
    QTest::newRow("header only") << kHeader << -1 << 0 << "endet vor Zeile 4, der ersten Gesprächszeile.";
    QTest::newRow("empty file") << QByteArray() << -1 << 0 << "endet vor Zeile 4, der ersten Gesprächszeile.";
    QTest::newRow("units of no number in line 5") << kHeader + c1 + callLine(2, "02.10.04", 4, "1x") << -1 << 5
                                                  << noCall;
    // Built from its single fields because callLine() can only write durations that are whole
    // minutes.
    const QByteArray noMinutes = QfTest::CallLine({"3", "0301", "03.10.04", "12:00:00", "1", "ab:cd,ef", "0,06"})
                                 + "\r\n";
    QTest::newRow("a duration of no minutes in line 6") << kHeader + c1 + c2 + noMinutes << -1 << 6
                                                        << "lässt sich die Dauer nicht lesen.";
    QByteArray many = kHeader;
    // 330 calls of 99 minutes make 32670, which still fits; call 331 brings 32769, over the 32767
    // a qint16 can hold. Call i stands in line i + 3, so the line to be named is 334.
    for (int i = 1; i <= 331; ++i)
        many += callLine(i, "01.10.04", 99);
    QTest::newRow("the sum above 32767 minutes at line 334") << many << -1 << 334
                                                             << "käme die Summe über 32767 Minuten.";
    // 32766 minutes, and the 3 of the period's earlier call after them.
    QByteArray period = kHeader;
    for (int i = 1; i <= 330; ++i)
        period += callLine(i, "01.10.04", 99);
    // 32670 + 96 = 32766, which is allowed for the file alone. Only the 3 minutes of the earlier
    // call lift the sum to 32769, so no line of the file is to blame and the expected line is 0.
    period += callLine(331, "01.10.04", 96);
    QTest::newRow("the period's sum above 32767 minutes") << period << -1 << 0
                                                          << "käme die Summe des Abrechnungszeitraums über 32767 Minuten.";
}

// The same bytes give the same rows and sum whichever way the file comes; a
// file that fails closes the period through the file dialog, as the general
// failure does, and is refused by name and line when given on the command
// line or dropped, the open period and its rows kept as they were.
void tst_callsinout::sameBytesEveryWay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, calls);
    QFETCH(int, line);
    QFETCH(QString, says);
    const QString path = writeFile(dir->filePath("Gespräche November.TXT"), bytes);
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));

    QList<Outcome> outcomes;
    // Each way gets a main window of its own with the same earlier call in it, so the outcomes can
    // be compared with each other.
    for (Way way : {Way::Dialog, Way::CommandLine, Way::Drop}) {
        frmMain main;
        dialogQuickImport(main, *person, earlier);
        // person is shared by the three rounds. Without this the box of one round would be counted
        // in the next, and first() would show the wrong one.
        person->boxes.clear();
        const Outcome before = outcome(main);
        importBy(way, main, *person, path);
        const Outcome after = outcome(main);
        outcomes << after;
        if (calls >= 0) {
            QCOMPARE(person->boxes.size(), 0);
            // The earlier call's row and those of the file. With calls at 0 the import still
            // counts as a success and adds nothing.
            QCOMPARE(after.rows.size(), 1 + calls);
            QCOMPARE(after.open, vbTrue);
            continue;
        }
        QCOMPARE(person->boxes.size(), 1);
        const Box box = person->boxes.first();
        QCOMPARE(box.style, 16);
        QCOMPARE(box.title, QStringLiteral("Fehler beim Importieren"));
        QVERIFY(!box.busyPointer);
        // The dialog's failure gives the general text and closes the period, so the checks for
        // name, line and kept rows below apply to the other two ways only.
        if (way == Way::Dialog) {
            QCOMPARE(box.prompt, ImportFailureText);
            QVERIFY(!main.DatenExists());
            continue;
        }
        QVERIFY2(box.prompt.contains(QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“")),
                 qPrintable(box.prompt));
        if (line > 0)
            QVERIFY2(box.prompt.contains(QStringLiteral("Zeile %1 ").arg(line)), qPrintable(box.prompt));
        QVERIFY2(box.prompt.contains(says), qPrintable(box.prompt));
        QVERIFY(box.prompt.endsWith(QStringLiteral(" Es wurde nichts importiert.")));
        QCOMPARE(after, before);
    }
    if (calls >= 0) {
        // Number 0 is the dialog, 1 the command line and 2 the drop, in the order of the loop
        // above.
        QCOMPARE(outcomes[1], outcomes[0]);
        QCOMPARE(outcomes[2], outcomes[0]);
        return;
    }
    // With no period open, a refused file leaves no window behind (a file
    // that fails only with the period's earlier rows then imports).
    if (says.contains(QStringLiteral("Abrechnungszeitraums")))
        return;
    person->boxes.clear();
    frmMain fresh;
    // The command line is used here because the dialog's failure has its own rule, and a drop by
    // importBy() would itself ask for the period window whose absence is checked.
    commandLineImport(fresh, path);
    QCOMPARE(person->boxes.size(), 1);
    QVERIFY(!fresh.DatenExists());
    QCOMPARE(fresh.flOpen, vbFalse);
    QCOMPARE(fresh.ZeitSumme, qint16(0));
}

// A name in an 8-bit code page, as old archives and USB sticks carry them, is
// imported from the command line and from a drop; a refusal shows it readably.
void tst_callsinout::nameThatIsNoUtf8()
{
#ifndef Q_OS_LINUX
    QSKIP("file names are bytes on Linux");
#else
    const QByteArray folder = QFile::encodeName(dir->path());
    // The literal is split after \xe4 because the c that follows is a hexadecimal digit too and
    // would be read as part of the escape.
    const QString path = writeNativeFile(folder + "/Gespr\xe4" "che.TXT",
                                         kHeader + callLine(1, "01.10.04", 10) + callLine(2, "02.10.04", 4));
    // The path must lead back to exactly the bytes on the disk. Had 0xE4 been replaced on the way
    // into the QString, the file could not be opened again.
    QCOMPARE(NativeNameOfPath(path), folder + "/Gespr\xe4" "che.TXT");
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));

    frmMain main;
    dialogQuickImport(main, *person, earlier);
    commandLineImport(main, path);
    QCOMPARE(person->boxes.size(), 0);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 3);
    // The remembered name must keep the original bytes as well, not a readable form of them.
    QCOMPARE(NativeNameOfPath(main.comdlgImportTxt.FileName), folder + "/Gespr\xe4" "che.TXT");

    // A file manager's address carries the bytes percent-encoded.
    QVERIFY(drop(main.Daten(), [&] {
        auto *mime = new QMimeData;
        // The slashes are exempt from the encoding so that the address keeps its folders, while
        // 0xE4 travels as %E4.
        mime->setUrls({QUrl::fromEncoded("file://" + (folder + "/Gespr\xe4" "che.TXT").toPercentEncoding("/"))});
        return mime;
    }()));
    settle();
    QCOMPARE(person->boxes.size(), 0);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 5);
    // 3 minutes from the earlier call and 10 + 4 from the file, which has now come in twice: 3 +
    // 14 + 14 = 31, in 1 + 2 + 2 = 5 rows.
    QCOMPARE(main.ZeitSumme, qint16(31));

    const QString bad = writeNativeFile(folder + "/Kaputt\xe4.TXT", "only one line\r\n");
    commandLineImport(main, bad);
    QCOMPARE(person->boxes.size(), 1);
    // The lone byte 0xE4 must be shown as ä, not as a replacement character. The closing quotation
    // mark is included to make sure that the name is complete.
    QVERIFY2(person->boxes.first().prompt.contains(QStringLiteral("Kaputtä.TXT“")),
             qPrintable(person->boxes.first().prompt));
    QCOMPARE(main.Daten()->lvwGespr->Count(), 5);
#endif
}

// A name typed in the file dialog without its extension finds the device's
// upper-case file on a file system that tells cases apart.
void tst_callsinout::typedNameWithoutExtension()
{
    writeFile(dir->filePath("NOVEMBER.TXT"), kHeader + callLine(1, "01.11.04", 10));
    frmMain main;
    dialogQuickImport(main, *person, dir->filePath("november"));
    QCOMPARE(person->boxes.size(), 0);
    // What is kept is the path of the file that was found, not the name as it was typed.
    QF_COMPARE_PATH(main.comdlgImportTxt.FileName, dir->filePath("NOVEMBER.TXT"));
    QCOMPARE(main.Daten()->lvwGespr->Count(), 1);
    QCOMPARE(main.ZeitSumme, qint16(10));
}

void tst_callsinout::commandLinePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    const QString here = QDir::currentPath();
    // An absolute path without a drive is on the current drive on Windows.
    const auto abs = [](const QString &p) { return QFileInfo(p).absoluteFilePath(); };
    // The first argument is the program's own name and never gives a path, so a start without
    // files yields an empty list.
    QTest::newRow("none") << QStringList{"quotafon-total"} << QStringList{};
    QTest::newRow("relative") << QStringList{"quotafon-total", "a.TXT"} << QStringList{here + "/a.TXT"};
    QTest::newRow("absolute with blanks and umlauts")
        << QStringList{"quotafon-total", "/tmp/Gespräche Oktober.TXT"} << QStringList{abs("/tmp/Gespräche Oktober.TXT")};
    // "/b" stands before "/a" on purpose: the paths must keep the order of the arguments, which
    // sorting would turn round. The empty argument must vanish, as it would otherwise resolve to
    // the current folder.
    QTest::newRow("several, in order, empty one left out")
        << QStringList{"quotafon-total", "/b", "", "/a"} << QStringList{abs("/b"), abs("/a")};
}

void tst_callsinout::commandLinePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QCOMPARE(CommandLinePaths(arguments), paths);
}

// Checks the packaged starter against what the program expects: %f passes one file as a plain
// path, which arrives as the argument after the program's name. Whole lines are compared, so a
// changed or added option in them fails the test.
void tst_callsinout::desktopEntryPassesTheFile()
{
    QFile entry(QStringLiteral(QF_EXAMPLES "/../packaging/quotafon-total.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = entry.readAll().split('\n');
    QVERIFY(lines.contains("Exec=quotafon-total %f"));
    QVERIFY(lines.contains("MimeType=text/plain;"));
}

void tst_callsinout::drops_data()
{
    QTest::addColumn<bool>("onPeriodWindow");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("rowsAdded");
    QTest::addColumn<int>("messages");
    // The same six cases run against both windows. Here taken says only whether the window
    // accepted the drop: a folder is accepted, adds no row and brings one message, whereas text or
    // a web address is turned down at once and without a message.
    for (bool period : {false, true}) {
        const char *where = period ? "period window: " : "main window: ";
        QTest::newRow(QByteArray(where).append("file").constData()) << period << "file" << true << 2 << 0;
        QTest::newRow(QByteArray(where).append("two files").constData()) << period << "two files" << true << 4 << 0;
        QTest::newRow(QByteArray(where).append("text").constData()) << period << "text" << false << 0 << 0;
        QTest::newRow(QByteArray(where).append("web address").constData()) << period << "web" << false << 0 << 0;
        QTest::newRow(QByteArray(where).append("folder").constData()) << period << "folder" << true << 0 << 1;
        // One local file is enough for the drop to be accepted. The web address beside it is
        // passed over silently, hence two rows and no message.
        QTest::newRow(QByteArray(where).append("file and web address").constData())
            << period << "file and web" << true << 2 << 0;
    }
}

void tst_callsinout::drops()
{
    QFETCH(bool, onPeriodWindow);
    QFETCH(QString, what);
    QFETCH(bool, taken);
    QFETCH(int, rowsAdded);
    QFETCH(int, messages);
    const QString file = writeFile(dir->filePath("Gespräche neu.txt"),
                                   kHeader + callLine(1, "01.10.04", 10) + callLine(2, "02.10.04", 4));
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));
    frmMain main;
    dialogQuickImport(main, *person, earlier);
    // The casts give both branches the common type the conditional operator needs, as neither
    // window class is the other's base.
    QWidget *target = onPeriodWindow ? static_cast<QWidget *>(main.Daten()) : static_cast<QWidget *>(&main);

    QMimeData *mime = nullptr;
    if (what == QLatin1String("file")) {
        mime = filesMime({file});
    } else if (what == QLatin1String("two files")) {
        // The same file twice, with two calls each time, gives the four rows expected.
        mime = filesMime({file, file});
    } else if (what == QLatin1String("text")) {
        mime = new QMimeData;
        // The path of a good file, but as mere text and not as an address, so it must be refused.
        mime->setText(file);
    } else if (what == QLatin1String("web")) {
        mime = new QMimeData;
        mime->setUrls({QUrl(QStringLiteral("https://example.org/calls.txt"))});
    } else if (what == QLatin1String("folder")) {
        mime = filesMime({dir->path()});
    } else {
        mime = new QMimeData;
        mime->setUrls({QUrl(QStringLiteral("https://example.org/calls.txt")), QUrl::fromLocalFile(file)});
    }
    QCOMPARE(drop(target, mime), taken);
    settle();
    QCOMPARE(main.Daten()->lvwGespr->Count(), 1 + rowsAdded);
    QCOMPARE(person->boxes.size(), messages);
    QCOMPARE(main.flOpen, qint16(-1));
    QCOMPARE(person->fileDialogs, 1); // only the earlier import asked for a file
}

void tst_callsinout::fileVanishesBeforeItIsRead()
{
    const QString file = writeFile(dir->filePath("vanishing.txt"), kHeader + callLine(1, "01.10.04", 10));
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));
    frmMain main;
    dialogQuickImport(main, *person, earlier);
    const Outcome before = outcome(main);
    // The drop succeeds while the file still exists. The file is removed before settle() starts
    // the import, so the check for existence has to be made again, or only then, at the time of
    // reading.
    QVERIFY(drop(main.Daten(), filesMime({file})));
    QVERIFY(QFile::remove(file)); // between the drop and the import
    settle();
    QCOMPARE(person->boxes.size(), 1);
    QVERIFY(person->boxes.first().prompt.contains(QStringLiteral("gibt es nicht.")));
    QCOMPARE(outcome(main), before);
}

// Two rules are tested: a tab, a carriage return and a line feed each become one blank, since they
// would break the table's cells and lines, and a cell that starts with =, +, - or @ gets an
// apostrophe so that a spreadsheet does not compute it.
void tst_callsinout::tsvCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "03023125117" << "03023125117";
    QTest::newRow("empty") << "" << "";
    // Each character is replaced singly: the tab gives one blank, and the line end, being two
    // characters, gives two.
    QTest::newRow("tab and line ends become blanks") << "a\tb\r\nc" << "a b  c";
    QTest::newRow("formula kept as text") << "=HYPERLINK(\"x\")" << "'=HYPERLINK(\"x\")";
    QTest::newRow("plus") << "+49301234" << "'+49301234";
    QTest::newRow("minus") << "-1" << "'-1";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    // Only the first character decides, so an equals sign further in changes nothing.
    QTest::newRow("equals inside") << "1=1" << "1=1";
    QTest::newRow("euro and umlaut") << "1,74 € ä" << "1,74 € ä";
}

void tst_callsinout::tsvCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(TsvCell(text), cell);
}

namespace {

// A list with the cells a spreadsheet or an HTML table must be guarded
// against, the second and fourth rows grey.
struct TrickyList
{
    ListView list;
    TrickyList()
    {
        list.AddColumns({{QStringLiteral("a"), QStringLiteral("#"), 300},
                         {QStringLiteral("b"), QStringLiteral("Telefonnummer"), 300},
                         {QStringLiteral("c"), QStringLiteral("Datum"), 300},
                         {QStringLiteral("d"), QStringLiteral("Zeit"), 300},
                         {QStringLiteral("e"), QStringLiteral("Einh."), 300},
                         {QStringLiteral("f"), QStringLiteral("Dauer"), 300},
                         {QStringLiteral("g"), QStringLiteral("Kosten"), 300}});
        // Each text is a trap for one of the three formats: semicolons and quotation marks for
        // CSV, tags and ampersands for HTML, tabs and line ends for the clipboard's text, and
        // leading signs that look like formulas.
        const QStringList texts = {QStringLiteral("03023125117"), QStringLiteral("=SUM(A1)"),
                                   QStringLiteral("a;b"),         QStringLiteral("say \"hi\""),
                                   QStringLiteral("<b>&amp;</b>"), QStringLiteral("tab\there\r\nend"),
                                   QStringLiteral("1,74 € ä"),    QStringLiteral("-1"),
                                   QStringLiteral("+49"),         QStringLiteral("@x"),
                                   QString(),                     QStringLiteral("ü;\"ß\"")};
        for (int i = 1; i <= 6; ++i) {
            list.Add(i, QStringLiteral("k%1").arg(i), QString::number(i));
            // Cell 0 holds the row's number, so the texts fill cells 1 to 6. Each row starts seven
            // texts after the one before, modulo 12: row 1 takes numbers 8 to 11, 0 and 1, row 2
            // takes 3 to 8, and row 3 takes 10, 11 and 0 to 3. The first three rows thus use every
            // text at least once.
            for (int j = 1; j < 7; ++j)
                list.SetSubItem(i, j, texts[(i * 7 + j) % texts.size()]);
            // The even rows, 2, 4 and 6, get the grey that the exports report as not counted.
            if (i % 2 == 0)
                list.SetForeColor(i, 0, QBColor(7));
        }
    }
};

} // namespace

void tst_callsinout::streamedTextsAreTheTables_data()
{
    // The two lists belong together: run r goes from firsts[r] to lasts[r], both included.
    QTest::addColumn<QList<int>>("firsts");
    QTest::addColumn<QList<int>>("lasts");
    QTest::newRow("every row") << QList<int>{1} << QList<int>{6};
    QTest::newRow("one row") << QList<int>{2} << QList<int>{2};
    QTest::newRow("runs") << QList<int>{1, 3} << QList<int>{1, 5};
    // The list has six rows, so the first run, -2 to 0, lies wholly before it, and the second, 5
    // to 9, begins inside and ends behind it.
    QTest::newRow("beyond the list") << QList<int>{-2, 5} << QList<int>{0, 9};
    QTest::newRow("no row") << QList<int>{} << QList<int>{};
}

void tst_callsinout::streamedTextsAreTheTables()
{
    QFETCH(QList<int>, firsts);
    QFETCH(QList<int>, lasts);
    TrickyList t;
    RowRuns runs;
    QList<int> rows;
    for (qsizetype r = 0; r < firsts.size(); ++r) {
        // The same selection in two forms: as runs for the streaming functions and as single row
        // numbers for the table. Numbers outside the list go into both, so both sides have to
        // treat them alike.
        runs << RowRun{firsts[r], lasts[r]};
        for (int i = firsts[r]; i <= lasts[r]; ++i)
            rows << i;
    }
    const QList<QStringList> table = RowsAsTable(t.list, rows);
    QString tsv;
    QByteArray html, csv;
    QVERIFY(RunsAsClipboardText(t.list, runs, tsv, html));
    QCOMPARE(tsv, TableAsTsv(table));
    // The streamed HTML comes as bytes, so the table's text is turned into UTF-8 before the two
    // are compared.
    QCOMPARE(html, TableAsHtml(table).toUtf8());
    QVERIFY(RunsAsCsv(t.list, runs, csv));
    QCOMPARE(csv, TableAsCsv(table));
}

void tst_callsinout::streamedTextsStopWhenTold()
{
    ListView list;
    list.AddColumns({{QStringLiteral("a"), QStringLiteral("#"), 300}});
    // Enough rows for progress to be told before the last one. A short list could be finished
    // before the callback had a chance to stop it.
    for (int i = 1; i <= 10000; ++i)
        list.Add(i, QStringLiteral("k%1").arg(i), QString::number(i));
    QString tsv;
    QByteArray html, csv;
    qint64 told = 0;
    // The callback gets the number of rows done, and its answer decides: false ends the work, and
    // the function then returns false itself.
    QVERIFY(!RunsAsClipboardText(list, {RowRun{1, 10000}}, tsv, html, [&](qint64 done) {
        told = done;
        return false;
    }));
    // Proof of a stop on the way: some rows were done, but the last count told lies before the
    // end.
    QVERIFY(told > 0 && told < 10000);
    QList<qint64> seen;
    QVERIFY(RunsAsCsv(list, {RowRun{1, 10000}}, csv, [&](qint64 done) {
        seen << done;
        return true;
    }));
    QCOMPARE(seen.last(), qint64(10000)); // the end is told as well
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

void tst_callsinout::copyOfEverySelectedRowIsTheCopyOfAll()
{
    frmMain main;
    dialogQuickImport(main, *person, example());
    ListView *list = main.Daten()->lvwGespr;
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    extras->mnuAlleKopieren->trigger();
    const QString allText = QGuiApplication::clipboard()->mimeData()->text();
    const QString allHtml = QGuiApplication::clipboard()->mimeData()->html();
    QList<int> rows;
    for (int i = 1; i <= list->Count(); ++i)
        rows << i;
    // Sets the copy against a table built separately, so that the later comparison of two copies
    // cannot succeed with both wrong in the same way.
    QCOMPARE(allHtml, TableAsHtml(RowsAsTable(*list, rows)));
    QCOMPARE(allText, RowsAsTsv(*list, rows));

    // Overwrites the first copy. If the second one did nothing, the old content would otherwise
    // still be there and the comparison would pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->selectionModel()->selection().size(), 1); // one range, however many rows
    extras->mnuKopieren->trigger();
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(), allText);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->html(), allHtml);

    // Rows picked out of order, one twice over a range: each once, in the list's order.
    QItemSelectionModel *sel = list->selectionModel();
    sel->clearSelection();
    // Takes the list's numbers, which start at 1, and turns them into the model's, which start at
    // 0. Column 0 is enough, because the Rows flag widens each selection to the whole row.
    const auto rowsOf = [&](int top, int bottom) {
        return QItemSelection(list->model()->index(top - 1, 0), list->model()->index(bottom - 1, 0));
    };
    // Selected as 7 to 9, then 2, then 8 to 10, so 8 and 9 are picked twice. The copy must hold 2,
    // 7, 8, 9 and 10.
    sel->select(rowsOf(7, 9), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(rowsOf(2, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(rowsOf(8, 10), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    extras->mnuKopieren->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), RowsAsTsv(*list, {2, 7, 8, 9, 10}));
}

// Four actions, each once carried through and once cancelled. The two ways of saving differ in
// whether the file exists before, because a cancelled save must leave behind no new file in one
// case and the old content in the other.
void tst_callsinout::cancelledCopyOrSaveLeavesAllAsItWas_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("cancel");
    for (const char *action : {"copy selected", "copy all", "save new", "save over"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, done").arg(QLatin1String(action)))) << action << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, cancelled").arg(QLatin1String(action)))) << action << true;
    }
}

void tst_callsinout::cancelledCopyOrSaveLeavesAllAsItWas()
{
    QFETCH(QString, action);
    QFETCH(bool, cancel);
    frmMain main;
    dialogQuickImport(main, *person, example());
    ListView *list = main.Daten()->lvwGespr;
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    QList<int> rows;
    for (int i = 1; i <= list->Count(); ++i)
        rows << i;
    const QString csv = dir->filePath(QStringLiteral("Zeilen.csv"));
    if (action == QLatin1String("save over"))
        writeFile(csv, "old\r\n");
    // Listed after the old file has been written, and with hidden files, so that a temporary file
    // left by a cancelled save would show up as a difference.
    const QStringList before = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);

    // The progress window shows at once and is answered with Abbrechen, or left.
    int windows = 0;
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    {
        // Lives only within these braces, which enclose nothing but the action itself, so the
        // checks below run after it is gone.
        const QfTest::ProgressAnswered answered([&](frmFortschritt &w) {
            ++windows;
            if (cancel)
                w.cmdAbbrechen->click();
        });
        if (action == QLatin1String("copy selected")) {
            list->selectAll();
            extras->mnuKopieren->trigger();
        } else if (action == QLatin1String("copy all")) {
            extras->mnuAlleKopieren->trigger();
        } else {
            // The answer to the dialog that asks where to save. It replaces the import's entry in
            // the list instead of following it.
            person->files = {csv};
            extras->mnuSpeichern->trigger();
        }
    }
    // Exactly one progress window for each action. It also proves that the answer above was really
    // given, without which the cancelled rows would prove nothing.
    QCOMPARE(windows, 1);
    QCOMPARE(person->boxes.size(), 0);

    const QList<QStringList> table = RowsAsTable(*list, rows);
    if (action.startsWith(QLatin1String("copy"))) {
        // A cancelled copy must leave the marker text in place, not an empty or half-filled
        // clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), cancel ? QStringLiteral("unchanged") : TableAsTsv(table));
        if (!cancel)
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->html(), TableAsHtml(table));
        return;
    }
    // Saved, the file is the table; cancelled, the folder is as it was.
    if (cancel)
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), before);
    QFile f(csv);
    if (cancel && action == QLatin1String("save new")) {
        QVERIFY(!f.exists());
        return;
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Three cases get this far: both saves carried through, and the cancelled save over an
    // existing file, which must still hold its old line.
    QCOMPARE(f.readAll(), cancel ? QByteArray("old\r\n") : TableAsCsv(table));
}

void tst_callsinout::ctrlCCopiesSelectedRows()
{
    // Rows 1 to 3; the one without a charge unit is grey.
    const QString file = writeFile(dir->filePath("calls.txt"), kHeader + callLine(1, "01.10.04", 10)
                                                                   + callLine(2, "02.10.04", 4, "0")
                                                                   + callLine(3, "03.10.04", 7));
    frmMain main;
    // Set before the import, because the rows get their colour and the sum its minutes while the
    // file is read in.
    main.Options()->chkNoEinh->SetValue(1);
    dialogQuickImport(main, *person, file);
    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);

    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier); // nothing selected: nothing copied
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"));

    QItemSelectionModel *sel = list->selectionModel();
    // The model counts from 0, so these are rows 3 and 2, picked in that order. The expected text
    // has 2 before 3, as in the list.
    sel->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Through the window, as a key press from the system: no shortcut claims the keys first.
    main.show();
    main.activateWindow();
    list->setFocus();
    // A key press sent to the window handle reaches the list only if the window is active and the
    // list has the focus, so the test waits for that before it presses.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(main.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // The last column is derived from the colour: row 2 is grey and reads "nein", row 3 reads
    // "ja".
    const QString expected = QStringLiteral("#\tTelefonnummer\tDatum\tZeit\tEinh.\tDauer\tKosten\tgezählt\n"
                                            "2\t03023125117\t02.10.04\t12:00:00\t0\t04:00,00\t0,06 €\tnein\n"
                                            "3\t03023125117\t03.10.04\t12:00:00\t1\t07:00,00\t0,06 €\tja\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // Copying changed nothing the totals read.
    QCOMPARE(main.ZeitSumme, qint16(17));
    QCOMPARE(list->ForeColor(2), QBColor(7));
}

void tst_callsinout::copyAllRows()
{
    frmMain main;
    dialogQuickImport(main, *person, example());
    ListView *list = main.Daten()->lvwGespr;
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    extras->mnuAlleKopieren->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), list->Count() + 2); // header, rows, and the empty rest after the last line end
    QCOMPARE(lines.last(), QString());
    int counted = 0;
    for (int i = 1; i <= list->Count(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        // The list's seven columns and the one added for whether the call counts.
        QCOMPARE(cells.size(), 8);
        QCOMPARE(cells[0], list->Text(i));
        QCOMPARE(cells[5], list->SubItem(i, 5));
        const bool grey = list->ForeColor(i) == QBColor(7);
        QCOMPARE(cells[7], grey ? QStringLiteral("nein") : QStringLiteral("ja"));
        counted += grey ? 0 : 1;
    }
    // Makes sure that the example holds at least one counted call; otherwise a copy marking each
    // row "nein" could pass unnoticed on an all-grey list.
    QVERIFY(counted > 0);
}

void tst_callsinout::menuOffersWhatApplies()
{
    frmMain main;
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    // The slot is called directly instead of by a right click. It sets the entries anew at each
    // opening, so the menu is closed and opened again after each change of the list or the
    // selection.
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(!extras->mnuKopieren->isEnabled());
    QVERIFY(!extras->mnuAlleKopieren->isEnabled());
    // The one entry checked here that depends on neither rows nor a selection, so it is offered
    // even with an empty list.
    QVERIFY(extras->mnuVerlauf->isEnabled());
    extras->mnuListe->close();

    dialogQuickImport(main, *person, example());
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    // Rows alone are enough to copy all of them, but copying the selection needs at least one
    // selected row, which selectRow(0) supplies below.
    QVERIFY(!extras->mnuKopieren->isEnabled());
    QVERIFY(extras->mnuAlleKopieren->isEnabled());
    extras->mnuListe->close();
    main.Daten()->lvwGespr->selectRow(0);
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(extras->mnuKopieren->isEnabled());
    extras->mnuListe->close();
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// meta-object code has to be included behind it; without that the program would not link.
QF_TEST_MAIN(tst_callsinout)
#include "tst_callsinout.moc"
