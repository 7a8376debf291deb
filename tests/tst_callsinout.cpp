/*
 * Drives calls into the program by each route that names a file (the quick import's dialog,
 * ImportFiles(), command line arguments, drops on the windows) and out again as tab-separated text
 * on the clipboard. The import tests compare whole window states: outcome() copies what an import
 * left in a frmMain and its period window, and two such copies must be equal, either of two
 * windows fed by different routes or of one window before and after a failure. What the program
 * asks or reports goes to the scripted Person of the session, which init() builds and cleanup()
 * ends around each test run. A drop only hands its files over; the import runs in the event loop,
 * so a test calls settle() before it looks at the result.
 */
#include "qftest.h"
#include "support/calllines.h"
#include "support/importsession.h"
#include "support/person.h"

#include "app/frmMain.h"
#include "import/fileimport.h"
#include "import/importrun.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/listcopy.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/filedialog.h"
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
#include <QTemporaryDir>

#include <memory>
#include <QUrl>

#include <sys/stat.h>

namespace {

// The minutes become a duration of two digits and zero seconds, so callLine(1, "05.09.04", 3)
// holds "03:00,00" and adds 3 to ZeitSumme if the call counts. Units of "0" make a call that the
// chkNoEinh option leaves out.
QByteArray callLine(int entry, const QByteArray &date, int minutes, const QByteArray &units = "1")
{
    return QfTest::CallLine({QByteArray::number(entry).rightJustified(11), "03023125117", date, "12:00:00",
                             units.rightJustified(5), QByteArray::number(minutes).rightJustified(2, '0') + ":00,00",
                             QByteArray("0,06 \x80").rightJustified(8)})
           + "\r\n";
}

// Three lines stand above the calls, the last as wide as a call line. QfTest has a kHeader too, so
// a using directive for that namespace would make the name ambiguous here.
const QByteArray kHeader = "PhoneMaster\r\nNr.\r\n" + QByteArray(112, '-') + "\r\n";

QString example()
{
    // QF_EXAMPLES must be defined by the build as a string literal, since it is joined to the file
    // name at compile time.
    return QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT");
}

QString writeFile(const QString &path, const QByteArray &content)
{
    // Ends the whole test program if the file cannot be written, so callers use the returned path
    // unchecked.
    return QfTest::WriteTestFile(path, content);
}

using Box = QfTest::MsgCall;
using QfTest::Person;

// Everything an import leaves in the main window and the period window.
struct Outcome
{
    // When false, the rows, colours and texts below keep their defaults, so two outcomes without a
    // period window differ only by sum, flag or dates.
    bool window = false;
    // One entry per list row, top to bottom, each with the raw bytes of columns 0 to 6.
    QList<QList<QByteArray>> rows;
    // Runs parallel to rows. The colour matters because grey (QBColor(7)) marks a call that is not
    // counted.
    QList<QColor> colours;
    qint16 sum = 0;
    qint16 open = 0;
    QDate von, bis;
    QString caption, summe, remaining, remTage;

    // Being defaulted, it takes in each member, so a field added above is compared as soon as
    // outcome() fills it.
    bool operator==(const Outcome &) const = default;
};

Outcome outcome(frmMain &main)
{
    Outcome o;
    o.sum = main.ZeitSumme;
    o.open = main.flOpen;
    o.von = main.Von;
    o.bis = main.Bis;
    // Asked before Daten() is called: on a fresh main window Daten() still yields a period window,
    // as menuOffersWhatApplies() relies on, and taking a copy must not bring one about.
    o.window = main.DatenExists();
    if (!o.window)
        return o;
    frmDaten *d = main.Daten();
    // List rows count from 1, but columns from 0, where column 0 is the row's own text.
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

// The reference route the others are measured against. The path must be queued before the trigger,
// because the dialog's responder takes it from the front of the queue while the action runs; with
// an empty queue it would answer with an empty name.
void dialogQuickImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuQuick->trigger();
}

// The caller owns the result; drop() takes it over and deletes it.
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
    const QPoint at(10, 10);
    // The enter event has to go first, since Qt passes a drop on to the widget that accepted the
    // drag.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
    const bool taken = enter.isAccepted() && dropEvent.isAccepted();
    // The events only point to the data, so it may go only after both have been delivered.
    delete mime;
    return taken;
}

// Lets work that a drop has put off run: what is already posted first, then one pass of the event
// loop. Without it the list would still show the state before the import.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, but a _data function once before its
// rows, when no session exists. The _data functions therefore must not use person or dir; they
// give names and kinds, from which the test functions build paths.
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
    void commandLinePaths_data();
    void commandLinePaths();
    void desktopEntryPassesTheFile();

    void drops_data();
    void drops();
    void fileVanishesBeforeItIsRead();

    void tsvCell_data();
    void tsvCell();
    void ctrlCCopiesSelectedRows();
    void copyAllRows();
    void menuOffersWhatApplies();

private:
    // Owns the person and the folder that the two pointers below borrow.
    std::unique_ptr<QfTest::ImportSession> session;
    Person *person = nullptr;
    QTemporaryDir *dir = nullptr;
};

void tst_callsinout::init()
{
    // The responders that the session installs hold the address of its Person, so it is built on
    // the heap, where it stays put until cleanup().
    session = std::make_unique<QfTest::ImportSession>();
    person = &session->person;
    dir = &session->dir;
}

// Runs after a failed or skipped test too. The main windows are locals of the test functions and
// so are gone before the session takes its responders away and removes the folder.
void tst_callsinout::cleanup()
{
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

// Gives two main windows the same history and then the same file, one by the dialog and one by
// ImportFiles(), and expects them to end up alike.
void tst_callsinout::givenFileImportsAsIfChosen()
{
    QFETCH(QString, name);
    QFETCH(bool, periodOpen);
    const QString path = dir->filePath(name);
    QVERIFY(QFile::copy(example(), path));
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));

    frmMain chosen;
    frmMain given;
    // Both windows get the same earlier call, so that the comparison also covers an import into a
    // period that is already open.
    if (periodOpen) {
        dialogQuickImport(chosen, *person, earlier);
        dialogQuickImport(given, *person, earlier);
    }
    dialogQuickImport(chosen, *person, path);
    // Counted only after the last dialog import, so any further dialog must come from
    // ImportFiles().
    const int dialogsBefore = person->fileDialogs;
    given.ImportFiles({path});

    QCOMPARE(person->fileDialogs, dialogsBefore); // no dialog: the file stands in for its answer
    QCOMPARE(person->boxes.size(), 0);
    QCOMPARE(given.comdlgImportTxt.FileName, path);
    // Two imports that both did nothing would compare equal as well; this rules that out.
    QVERIFY(outcome(given).rows.size() > 0);
    QCOMPARE(outcome(given), outcome(chosen));
    // Not a part of Outcome, so the quick import's flag is checked by itself to be back at 0.
    QCOMPARE(given.Quick, qint16(0));
}

void tst_callsinout::severalFilesInOrder()
{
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
    // 10 + 20 + 5 minutes: the call from a.txt still counts, although Von has moved on to the
    // first call of b.txt.
    QCOMPARE(main.ZeitSumme, qint16(35));
    QCOMPARE(person->boxes.size(), 0);
}

void tst_callsinout::badPath_data()
{
    // Except for "folder" and "pipe", the kind doubles as a file name: "missing ä ö ü" becomes
    // "missing ä ö ü.TXT", which is never created.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing" << "gibt es nicht.";
    QTest::newRow("folder") << "folder" << "ist ein Ordner und keine Datei.";
    QTest::newRow("pipe") << "pipe" << "ist keine gewöhnliche Datei.";
    QTest::newRow("missing, blanks and umlauts") << "missing ä ö ü" << "gibt es nicht.";
}

// Expects a path that cannot be imported to be reported by its own message, while the open period
// stays as it was.
void tst_callsinout::badPath()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QString path;
    if (kind == QLatin1String("folder")) {
        path = dir->filePath("Ordner");
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("pipe")) {
        // On Windows this leaves the test function; the #ifndef is needed besides, because
        // mkfifo() would not compile there.
        QF_SKIP_ON_WINDOWS("Windows has no named pipes in the file system");
#ifndef Q_OS_WIN
        path = dir->filePath("pipe");
        // No one writes to this pipe, so opening it for reading would block and hang the test. The
        // import has to tell the kind of file before it opens it.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else {
        path = dir->filePath(kind + ".TXT");
    }
    const QString good = writeFile(dir->filePath("good.txt"), kHeader + callLine(1, "01.10.04", 10));

    frmMain main;
    dialogQuickImport(main, *person, good);
    const Outcome before = outcome(main);
    // A bad path between two good ones: each good one is imported, the bad one only reported.
    main.ImportFiles({path});
    QCOMPARE(person->boxes.size(), 1);
    const Box box = person->boxes.first();
    QCOMPARE(box.style, 16);
    QCOMPARE(box.title, QStringLiteral("Fehler beim Importieren"));
    QVERIFY2(box.prompt.contains(QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“")),
             qPrintable(box.prompt));
    QVERIFY2(box.prompt.contains(says), qPrintable(box.prompt));
    QVERIFY(box.prompt.endsWith(QStringLiteral(" Es wurde nichts importiert.")));
    // The pointer state was recorded at the moment the box was asked for: a wait cursor must be
    // gone before the user has to answer.
    QVERIFY(!box.busyPointer);
    Outcome after = outcome(main);
    QCOMPARE(after, before); // the open period and its rows stay

    // One row from the dialog import and one from each mention of good.txt make 3: the bad path
    // does not stop the files after it, and the same file given twice is added twice. Only one
    // more box appears.
    main.ImportFiles({good, path, good});
    QCOMPARE(person->boxes.size(), 2);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 3);

    // No period open: nothing at all is created.
    frmMain fresh;
    fresh.ImportFiles({path});
    QVERIFY(!fresh.DatenExists());
    QCOMPARE(fresh.flOpen, qint16(0));
}

// An ordinary file passes the checks on its path and fails only while it is read, so both routes
// show the general text. Unlike a bad path, this failure also ends the period that was open, as
// the last check shows.
void tst_callsinout::badFileGetsTheGeneralError()
{
    const QString bad = writeFile(dir->filePath("bad.txt"), "only one line\r\n");
    const QString good = writeFile(dir->filePath("good.txt"), kHeader + callLine(1, "01.10.04", 10));
    frmMain chosen;
    frmMain given;
    dialogQuickImport(chosen, *person, good);
    dialogQuickImport(given, *person, good);
    dialogQuickImport(chosen, *person, bad);
    given.ImportFiles({bad});
    QCOMPARE(person->boxes.size(), 2);
    QCOMPARE(person->boxes[0].prompt, ImportFailureText);
    QCOMPARE(person->boxes[1].prompt, ImportFailureText);
    QCOMPARE(outcome(given), outcome(chosen));
    QVERIFY(!given.DatenExists());
}

void tst_callsinout::commandLinePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    // Relative arguments are expected to resolve against the working directory, so it must not
    // change between this function and the test.
    const QString here = QDir::currentPath();
    // An absolute path without a drive is on the current drive on Windows.
    const auto abs = [](const QString &p) { return QFileInfo(p).absoluteFilePath(); };
    // The first argument is the program's own name and yields no path.
    QTest::newRow("none") << QStringList{"quotafon-total"} << QStringList{};
    QTest::newRow("relative") << QStringList{"quotafon-total", "a.TXT"} << QStringList{here + "/a.TXT"};
    QTest::newRow("absolute with blanks and umlauts")
        << QStringList{"quotafon-total", "/tmp/Gespräche Oktober.TXT"} << QStringList{abs("/tmp/Gespräche Oktober.TXT")};
    QTest::newRow("several, in order, empty one left out")
        << QStringList{"quotafon-total", "/b", "", "/a"} << QStringList{abs("/b"), abs("/a")};
}

void tst_callsinout::commandLinePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QCOMPARE(CommandLinePaths(arguments), paths);
}

// Lines are compared whole, so a trailing blank or a CR in the desktop entry fails the test. In
// such an entry %f stands for a single file name.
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
    // The same six cases for both windows. The dropped file holds two calls, hence 2 rows, or 4
    // when it is named twice. A folder is taken as a drop, since it is a local path, and only the
    // import then reports it; a web address beside a file is passed over without a message.
    for (bool period : {false, true}) {
        const char *where = period ? "period window: " : "main window: ";
        QTest::newRow(QByteArray(where).append("file").constData()) << period << "file" << true << 2 << 0;
        QTest::newRow(QByteArray(where).append("two files").constData()) << period << "two files" << true << 4 << 0;
        QTest::newRow(QByteArray(where).append("text").constData()) << period << "text" << false << 0 << 0;
        QTest::newRow(QByteArray(where).append("web address").constData()) << period << "web" << false << 0 << 0;
        QTest::newRow(QByteArray(where).append("folder").constData()) << period << "folder" << true << 0 << 1;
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
    // Opens the period, so that there is a period window to drop on, and leaves the one row that
    // the count below starts from.
    dialogQuickImport(main, *person, earlier);
    QWidget *target = onPeriodWindow ? static_cast<QWidget *>(main.Daten()) : static_cast<QWidget *>(&main);

    QMimeData *mime = nullptr;
    if (what == QLatin1String("file")) {
        mime = filesMime({file});
    } else if (what == QLatin1String("two files")) {
        mime = filesMime({file, file});
    } else if (what == QLatin1String("text")) {
        mime = new QMimeData;
        // The text is the path of a file that exists, so it is refused for being plain text and
        // not for leading nowhere.
        mime->setText(file);
    } else if (what == QLatin1String("web")) {
        mime = new QMimeData;
        mime->setUrls({QUrl(QStringLiteral("https://example.org/calls.txt"))});
    } else if (what == QLatin1String("folder")) {
        mime = filesMime({dir->path()});
    } else {
        mime = new QMimeData;
        // The web address comes first, so looking at the first URL alone would miss the file.
        mime->setUrls({QUrl(QStringLiteral("https://example.org/calls.txt")), QUrl::fromLocalFile(file)});
    }
    QCOMPARE(drop(target, mime), taken);
    settle();
    QCOMPARE(main.Daten()->lvwGespr->Count(), 1 + rowsAdded);
    QCOMPARE(person->boxes.size(), messages);
    // -1 while a period is open, 0 when there is none.
    QCOMPARE(main.flOpen, qint16(-1));
    QCOMPARE(person->fileDialogs, 1); // only the earlier import asked for a file
}

// The drop is accepted while the file is there, and its removal comes before settle() lets the
// import run. The result must be the same as for a path that never existed: one message and an
// unchanged period.
void tst_callsinout::fileVanishesBeforeItIsRead()
{
    const QString file = writeFile(dir->filePath("vanishing.txt"), kHeader + callLine(1, "01.10.04", 10));
    const QString earlier = writeFile(dir->filePath("earlier.txt"), kHeader + callLine(1, "05.09.04", 3));
    frmMain main;
    dialogQuickImport(main, *person, earlier);
    const Outcome before = outcome(main);
    QVERIFY(drop(main.Daten(), filesMime({file})));
    QVERIFY(QFile::remove(file)); // between the drop and the import
    settle();
    QCOMPARE(person->boxes.size(), 1);
    QVERIFY(person->boxes.first().prompt.contains(QStringLiteral("gibt es nicht.")));
    QCOMPARE(outcome(main), before);
}

void tst_callsinout::tsvCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "03023125117" << "03023125117";
    QTest::newRow("empty") << "" << "";
    // Each of the three characters becomes one blank, so CR LF leaves two.
    QTest::newRow("tab and line ends become blanks") << "a\tb\r\nc" << "a b  c";
    // A spreadsheet would evaluate a cell that starts with =, +, - or @. The apostrophe put in
    // front keeps it as text; inside a cell, as in "1=1", these characters need none.
    QTest::newRow("formula kept as text") << "=HYPERLINK(\"x\")" << "'=HYPERLINK(\"x\")";
    QTest::newRow("plus") << "+49301234" << "'+49301234";
    QTest::newRow("minus") << "-1" << "'-1";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("equals inside") << "1=1" << "1=1";
    QTest::newRow("euro and umlaut") << "1,74 € ä" << "1,74 € ä";
}

void tst_callsinout::tsvCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(TsvCell(text), cell);
}

void tst_callsinout::ctrlCCopiesSelectedRows()
{
    // Rows 1 to 3; the one without a charge unit is grey.
    const QString file = writeFile(dir->filePath("calls.txt"), kHeader + callLine(1, "01.10.04", 10)
                                                                   + callLine(2, "02.10.04", 4, "0")
                                                                   + callLine(3, "03.10.04", 7));
    frmMain main;
    // Has to be set before the import, which then greys call 2 with its 0 units and leaves its 4
    // minutes out of the sum.
    main.Options()->chkNoEinh->SetValue(1);
    dialogQuickImport(main, *person, file);
    ListView *list = main.Daten()->lvwGespr;
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);

    // A known text on the clipboard shows whether the key press wrote anything, even an empty
    // text.
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier); // nothing selected: nothing copied
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"));

    QItemSelectionModel *sel = list->selectionModel();
    // Model rows count from 0, so this is the third call, selected before the second. The expected
    // text has them in list order all the same.
    sel->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Through the window, as a key press from the system: no shortcut claims the keys first.
    main.show();
    main.activateWindow();
    list->setFocus();
    // Key presses reach the focused list only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(main.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // The eighth column is not a list column: it says whether the call counts, which the list
    // shows by colour alone.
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
        QCOMPARE(cells.size(), 8);
        QCOMPARE(cells[0], list->Text(i));
        QCOMPARE(cells[5], list->SubItem(i, 5));
        const bool grey = list->ForeColor(i) == QBColor(7);
        QCOMPARE(cells[7], grey ? QStringLiteral("nein") : QStringLiteral("ja"));
        counted += grey ? 0 : 1;
    }
    // If all rows were grey, "ja" would never have been compared.
    QVERIFY(counted > 0);
}

// Calls the context menu's handler three times, with an empty list, with rows but no selection,
// and with a row selected, and reads which actions it enabled. Each round closes the menu before
// the next one opens it.
void tst_callsinout::menuOffersWhatApplies()
{
    frmMain main;
    // No import has run here, so this period window has an empty list.
    DatenExtras *extras = main.Daten()->findChild<DatenExtras *>();
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(!extras->mnuKopieren->isEnabled());
    QVERIFY(!extras->mnuAlleKopieren->isEnabled());
    QVERIFY(extras->mnuVerlauf->isEnabled());
    extras->mnuListe->close();

    dialogQuickImport(main, *person, example());
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(!extras->mnuKopieren->isEnabled());
    QVERIFY(extras->mnuAlleKopieren->isEnabled());
    extras->mnuListe->close();
    main.Daten()->lvwGespr->selectRow(0);
    extras->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(extras->mnuKopieren->isEnabled());
    extras->mnuListe->close();
}

// The test class is declared in a source file, so the moc output included below must be compiled
// along with it to supply its meta-object; Qt Test finds the slots through that.
QF_TEST_MAIN(tst_callsinout)
#include "tst_callsinout.moc"
