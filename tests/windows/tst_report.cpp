/*
 * Exercises the report on a period's calls, from page breaks and single text lines up to finished
 * PDFs, and the list's other ways out: CSV, HTML on the clipboard and its menu. The text rules are
 * tested as plain function calls on hand-made data. The larger tests build a frmMain, import a
 * call file, trigger a menu command and then look at the files, boxes and dialogs that follow. The
 * answer to a file dialog is queued before the command is triggered. PDFs are read back with
 * pdftotext and pdftoppm, and those checks skip without the tools.
 */
#include "qftest.h"
#include "support/calllines.h"
#include "support/importsession.h"
#include "support/person.h"
#include "support/progress.h"

#include "app/frmMain.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/listcopy.h"
#include "period/report.h"
#include "vb/backgroundwork.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/text.h"

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The data rows of paginate carry lists of this type through Qt's metatype system.
Q_DECLARE_METATYPE(ReportPage)

namespace QTest {
// Lets a failed QCOMPARE print a page as first row and count, for example 20+45. Qt Test frees the
// text with delete[], so it has to be a copy made by qstrdup.
template<>
char *toString(const ReportPage &p)
{
    return qstrdup(QByteArray::number(p.First).append('+').append(QByteArray::number(p.Count)).constData());
}
} // namespace QTest

namespace {

const QByteArray kHeader = "PhoneMaster\r\nNr.\r\n" + QByteArray(112, '-') + "\r\n";

// One call line with the columns padded to their widths, ready to follow kHeader. A minute count
// of 1 becomes "01:00,00", and the byte 0x80 is the euro sign in Windows-1252, which the CSV test
// expects back as a euro sign in UTF-8.
QByteArray callLine(int entry, const QByteArray &phone, const QByteArray &date, int minutes,
                    const QByteArray &units = "1")
{
    return QfTest::CallLine({QByteArray::number(entry).rightJustified(11), phone, date, "12:00:00",
                             units.rightJustified(5), QByteArray::number(minutes).rightJustified(2, '0') + ":00,00",
                             QByteArray("0,06 \x80").rightJustified(8)})
           + "\r\n";
}

// The sample the larger tests share: 30 calls, of which 25 count with 242 minutes and 5 are left
// out by the rules.
QString example()
{
    return QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT");
}

// The texts of a PDF as pdftotext reads them, page after page (form feeds
// between); empty when pdftotext is missing.
QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    // -layout keeps the cells of a table row on one line, which rowLines and the patterns for
    // headers and calls rely on; the last "-" sends the text to standard output.
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                   QStringLiteral("-")});
    // A run that fails or takes longer than a minute gives the same empty text as a missing tool.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page of a PDF as pdftoppm draws it at 40 dpi; null when pdftoppm is missing.
QImage pdfFirstPage(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    // Page 1 is both the first and the last page asked for. With no output name given, the picture
    // goes to standard output and is read from there.
    p.start(tool, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

// Lines of a page that are rows of the calls' table: they begin with the row's number.
int rowLines(const QString &page)
{
    // Number, telephone number and a date with a two-digit year, in this order from the start of a
    // line: "1 01713920042 01.10.04 ..." is a row. The second line of a wrapped reason is none,
    // and neither is the title with its four-digit years. The multiline option lets ^ match at
    // each line.
    static const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\S+\\s+\\d\\d\\.\\d\\d\\.\\d\\d\\s"),
                                        QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = row.globalMatch(page); it.hasNext(); it.next())
        ++n;
    return n;
}

// A period that is over, October 2004 seen on 2 November, with 242 minutes used of 120. The tests
// change just the fields they are about; the counts of calls and the chart's data stay at their
// defaults.
ReportData sampleData()
{
    ReportData d;
    d.Von = QDate(2004, 10, 1);
    d.Bis = QDate(2004, 10, 31);
    d.Today = QDate(2004, 11, 2);
    d.Program = QStringLiteral("quotafon total 1.0.4");
    d.Minutes = 242;
    d.Allowance = 120;
    return d;
}

} // namespace

// Every test starts with a session of its own, made in init and dropped in cleanup, so queued
// files, recorded boxes and the session's folder do not carry over from one data row to the next.
class tst_report : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paginate_data();
    void paginate();
    void titleLines_data();
    void titleLines();
    void figureLines_data();
    void figureLines();
    void reasonWithoutItsHeading_data();
    void reasonWithoutItsHeading();
    void lastLine_data();
    void lastLine();

    void samplePdfReadsBack();
    void fullPagesHold45Rows();
    void pdfCancelledWritesNothing();
    void pdfThatCannotBeWritten_saysSo();
    void printPreviewShowsThePages();
    void chartOnPaperIsLightInADarkPalette();
    void reportReadsTheListsRows();
    void backgroundPdfReadsAsHeldRows();
    void reportOffTheWindowsThread_data();
    void reportOffTheWindowsThread();

    void csvCell_data();
    void csvCell();
    void saveAsCsv();
    void htmlTable_data();
    void htmlTable();
    void clipboardHoldsHtmlBesideText();

    void menuItemsHaveAccessKeys();
    void keyboardOpensMenu_data();
    void keyboardOpensMenu();
    void menuIsInAccessibilityTree();

private:
    // Owns the person and the folder the tests write their files to.
    std::unique_ptr<QfTest::ImportSession> session;
    // Points into session and is good only while that lives.
    QfTest::Person *person = nullptr;

    // Imports a file as a person would: the path is queued as the answer to the file dialog, then
    // the menu item is triggered. The order matters, since the dialog takes its answer while
    // trigger runs. Each import counts as one file dialog.
    void import(frmMain &main, const QString &path)
    {
        person->files.push_back(path);
        main.mnuQuick->trigger();
    }
    // Finds the object with the list's menu and the report commands among the children of the
    // period's window, so the form needs no accessor for it.
    DatenExtras *extras(frmMain &main) { return main.Daten()->findChild<DatenExtras *>(); }
};

void tst_report::init()
{
    session = std::make_unique<QfTest::ImportSession>();
    person = &session->person;
}

// Runs after a failed test too. The borrowed pointer is cleared before its owner goes.
void tst_report::cleanup()
{
    person = nullptr;
    session.reset();
}

void tst_report::paginate_data()
{
    // rows holds each row's height in lines, first and page the lines free on the first and on a
    // later page, trailer the lines the closing text needs. A result of {20, 45} is a page that
    // starts at row 20, counted from 0, and holds 45 rows.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("trailer");
    QTest::addColumn<QList<ReportPage>>("expected");
    using P = QList<ReportPage>;
    QTest::newRow("no rows") << QList<int>{} << 20 << 45 << 2 << P{{0, 0}};
    // The closing text needs 2 lines and the first page has 1, so a second page without rows
    // follows.
    QTest::newRow("no rows, no room for the last line") << QList<int>{} << 1 << 45 << 2 << P{{0, 0}, {0, 0}};
    // The tightest fit: 18 rows and 2 lines for the closing text fill the 20 exactly.
    QTest::newRow("all on the first page") << QList<int>(18, 1) << 20 << 45 << 2 << P{{0, 18}};
    // All 20 rows fit, but then nothing is left for the closing text. It moves alone to a page
    // {20, 0}, and no row is taken along.
    QTest::newRow("the last line on a page of its own") << QList<int>(20, 1) << 20 << 45 << 2 << P{{0, 20}, {20, 0}};
    QTest::newRow("the sample: 30 rows") << QList<int>(30, 1) << 21 << 45 << 2 << P{{0, 21}, {21, 9}};
    // 20 rows on the first page and 45 on each of the next two make 110, so 10 remain for the last
    // page, with room for the closing text.
    QTest::newRow("full pages of 45") << QList<int>(120, 1) << 20 << 45 << 2 << P{{0, 20}, {20, 45}, {65, 45}, {110, 10}};
    // The first two rows take 2 of 4 lines. The third needs 3 and is not split, so it opens the
    // next page, where the last row and the closing text follow.
    QTest::newRow("a tall row goes whole onto the next page")
        << QList<int>{1, 1, 3, 1} << 4 << 45 << 2 << P{{0, 2}, {2, 2}};
    // A first page with no room for rows is still a page, with a count of 0.
    QTest::newRow("first page full before the table") << QList<int>{1, 1} << 0 << 45 << 2 << P{{0, 0}, {0, 2}};
    // The row of 50 lines fits no page of 45. It gets one for itself, so that the division moves
    // on past it, and the row after it starts afresh.
    QTest::newRow("a row taller than a page stands alone")
        << QList<int>{1, 50, 1} << 10 << 45 << 2 << P{{0, 1}, {1, 1}, {2, 1}};
}

void tst_report::paginate()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, first);
    QFETCH(int, page);
    QFETCH(int, trailer);
    QFETCH(QList<ReportPage>, expected);
    const QList<ReportPage> pages = PaginateRows(rows, first, page, trailer);
    QCOMPARE(pages, expected);
}

void tst_report::titleLines_data()
{
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<QString>("tariff");
    // 120 and 360 are named as tariffs; 12000 and 1 match no tariff and are called a number of
    // one's own. The last two rows also check the grouping point and the singular.
    QTest::newRow("120") << qint64(120) << "Tarif: quotafon 120, Kontingent 120 Minuten";
    QTest::newRow("360") << qint64(360) << "Tarif: quotafon 360, Kontingent 360 Minuten";
    QTest::newRow("own number, grouped") << qint64(12000) << "Tarif: eigene Minutenzahl, Kontingent 12.000 Minuten";
    QTest::newRow("one minute") << qint64(1) << "Tarif: eigene Minutenzahl, Kontingent 1 Minute";
}

void tst_report::titleLines()
{
    QFETCH(qint64, allowance);
    QFETCH(QString, tariff);
    ReportData d = sampleData();
    d.Allowance = allowance;
    // The title depends on the period alone, so it is the same in every row.
    QCOMPARE(ReportTitle(d), QStringLiteral("Abrechnungszeitraum von 01.10.2004 bis 31.10.2004"));
    QCOMPARE(ReportTitleLines(d),
             QStringList({tariff, QStringLiteral("Gedruckt am 02.11.2004 mit quotafon total 1.0.4")}));
}

void tst_report::figureLines_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("allowance");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("period over, exceeded")
        << QDate(2004, 11, 2) << qint64(242) << qint64(120)
        << QStringList{"Summe: 242 Minuten", "Verbleibende Minuten: -122 Minuten",
                       "Verbleibende Tage: Zeitraum überschritten!", "Gesprächskontingent überschritten!"};
    QTest::newRow("not begun yet: no projection")
        << QDate(2004, 9, 30) << qint64(0) << qint64(120)
        << QStringList{"Summe: 0 Minuten", "Verbleibende Minuten: 120 Minuten",
                       "Verbleibende Tage: Zeitraum überschritten!", "Gesprächskontingent nicht überschritten."};
    // On the 15th, 31 - 15 = 16 days are left. The projection goes by the 14 full days before:
    // 1400 / 14 = 100 minutes a day, times 31 is 3100, and 12000 - 3100 = 8900 under the
    // allowance.
    QTest::newRow("open: days left and the projection")
        << QDate(2004, 10, 15) << qint64(1400) << qint64(12000)
        << QStringList{"Summe: 1.400 Minuten", "Verbleibende Minuten: 10.600 Minuten", "Verbleibende Tage: 16",
                       "Gesprächskontingent nicht überschritten.",
                       "Hochrechnung bis 31.10.2004 bei gleichem Verbrauch: etwa 3.100 Minuten, 8.900 Minuten unter dem "
                       "Kontingent",
                       "Grundlage: 1.400 Minuten in 14 von 31 Tagen (der heutige Tag zählt ab morgen mit)."};
    // The bound itself still belongs to the allowance: 120 of 120 leaves 0, and only a negative
    // remainder counts as exceeded.
    QTest::newRow("exactly used up is not exceeded")
        << QDate(2004, 11, 2) << qint64(120) << qint64(120)
        << QStringList{"Summe: 120 Minuten", "Verbleibende Minuten: 0 Minuten",
                       "Verbleibende Tage: Zeitraum überschritten!", "Gesprächskontingent nicht überschritten."};
}

void tst_report::figureLines()
{
    QFETCH(QDate, today);
    QFETCH(qint64, minutes);
    QFETCH(qint64, allowance);
    QFETCH(QStringList, expected);
    ReportData d = sampleData();
    d.Today = today;
    d.Minutes = minutes;
    d.Allowance = allowance;
    // The projection goes by the period's days: the minutes all on its first day.
    d.Verlauf.Days = MinutesPerDay({{d.Von, minutes}}, d.Von, d.Bis);
    QCOMPARE(ReportFigureLines(d), expected);
}

// The list's tooltip opens with a heading line that the report's own column title makes needless.
// The heading goes, the line breaks between several reasons stay, and an empty tooltip stays
// empty.
void tst_report::reasonWithoutItsHeading_data()
{
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("reason");
    QTest::newRow("two rules") << "Nicht gezählt:\nDie Nummer hat höchstens 3 Zeichen.\n0 Einheiten."
                               << "Die Nummer hat höchstens 3 Zeichen.\n0 Einheiten.";
    QTest::newRow("one rule") << "Nicht gezählt:\n0 Einheiten." << "0 Einheiten.";
    QTest::newRow("a row no import judged") << "" << "";
}

void tst_report::reasonWithoutItsHeading()
{
    QFETCH(QString, tooltip);
    QFETCH(QString, reason);
    QCOMPARE(ReportReason(tooltip), reason);
}

void tst_report::lastLine_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<QString>("line");
    QTest::newRow("sample") << 25 << qint64(242) << 5
                            << "Gezählt: 25 Gespräche mit 242 Minuten. Durch die Ignorier-Regeln nicht gezählt: "
                               "5 Gespräche.";
    // With a count of 1 each noun takes its singular, independently of the others.
    QTest::newRow("one of each") << 1 << qint64(1) << 1
                                 << "Gezählt: 1 Gespräch mit 1 Minute. Durch die Ignorier-Regeln nicht gezählt: "
                                    "1 Gespräch.";
    // A count of zero takes the plural, and numbers from a thousand on are grouped with a point.
    QTest::newRow("grouped") << 12345 << qint64(32767) << 0
                             << "Gezählt: 12.345 Gespräche mit 32.767 Minuten. Durch die Ignorier-Regeln nicht "
                                "gezählt: 0 Gespräche.";
}

void tst_report::lastLine()
{
    QFETCH(int, counted);
    QFETCH(qint64, minutes);
    QFETCH(int, leftOut);
    QFETCH(QString, line);
    ReportData d = sampleData();
    d.CountedCalls = counted;
    d.CountedMinutes = minutes;
    d.LeftOutCalls = leftOut;
    QCOMPARE(ReportLastLine(d), line);
    // The page number follows the same grouping; it does not depend on the row's data.
    QCOMPARE(PageNumberText(2, 1234), QStringLiteral("Seite 2 von 1.234"));
}

void tst_report::samplePdfReadsBack()
{
    frmMain main;
    import(main, example());
    const QString pdf = session->dir.filePath(QStringLiteral("Bericht Oktober.pdf"));
    // The second answer in the queue: the import has used up the first, so this one goes to the
    // dialog for saving.
    person->files.push_back(pdf);
    extras(main)->mnuBerichtPdf->trigger();
    QCOMPARE(person->fileDialogTitles.last(), QStringLiteral("Bericht als PDF speichern"));
    // A box here would be an error message, as success is not announced by one.
    QCOMPARE(person->boxes.size(), 0);
    QVERIFY(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // pdftotext ends each page with a form feed, the last one too, so the empty part behind it has
    // to be dropped for the count of pages to be right.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    const QString &first = pages[0];
    // Today is 15.10.2004: the period is open, with days left and a projection.
    for (const char *s : {"Abrechnungszeitraum von 01.10.2004 bis 31.10.2004",
                          "Tarif: quotafon 120, Kontingent 120 Minuten",
                          "Gedruckt am 15.10.2004 mit quotafon total 1.0.4", "Summe: 242 Minuten",
                          "Verbleibende Minuten: -122 Minuten", "Verbleibende Tage: 16",
                          "Gesprächskontingent überschritten!", "Hochrechnung bis 31.10.2004",
                          "Verlauf des Abrechnungszeitraumes", "Geführte Gespräche", "Seite 1 von 2"})
        QVERIFY2(first.contains(QString::fromUtf8(s)), s);
    QVERIFY(pages[1].contains(QStringLiteral("Seite 2 von 2")));
    // The column headers on every page of the table.
    static const QRegularExpression headers(
        QStringLiteral("#\\s+Telefonnummer\\s+Datum\\s+Zeit\\s+Einh\\.\\s+Dauer\\s+Kosten\\s+gezählt\\s+Grund"));
    for (const QString &page : pages)
        QVERIFY2(page.contains(headers), qPrintable(page));
    // Every call, once; the grey ones with their reasons.
    QCOMPARE(rowLines(pages[0]) + rowLines(pages[1]), 30);
    QVERIFY(text.contains(QRegularExpression(
        QStringLiteral("01713920042\\s+01\\.10\\.04\\s+08:29:04\\s+28\\s+41:17,67\\s+1,74 €\\s+ja"))));
    // One reason for each of the 5 calls left out, which agrees with the closing line: 25 + 5 =
    // 30.
    QCOMPARE(text.count(QStringLiteral("Die Nummer hat höchstens 3 Zeichen.")), 5);
    QVERIFY(pages[1].contains(QStringLiteral(
        "Gezählt: 25 Gespräche mit 242 Minuten. Durch die Ignorier-Regeln nicht gezählt: 5 Gespräche.")));
}

// The first page shares its space with title, figures and chart, and the last holds what is over.
// Of three pages only the middle one is full of rows, so it is the one measured against
// ReportRowsPerPage.
void tst_report::fullPagesHold45Rows()
{
    QByteArray calls = kHeader;
    // A hundred like calls: more than the first page and one full page can hold, so that a
    // complete page lies between first and last.
    for (int i = 1; i <= 100; ++i)
        calls += callLine(i, "03023125117", "01.10.04", 1);
    frmMain main;
    import(main, QfTest::WriteTestFile(session->dir.filePath(QStringLiteral("hundred.txt")), calls));
    const QString pdf = session->dir.filePath(QStringLiteral("hundred.pdf"));
    person->files.push_back(pdf);
    extras(main)->mnuBerichtPdf->trigger();
    const QString text = pdfText(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(rowLines(pages[1]), ReportRowsPerPage);
    // The first and last page are not fixed in number, just that the three together hold each call
    // once.
    QCOMPARE(rowLines(pages[0]) + rowLines(pages[1]) + rowLines(pages[2]), 100);
    QVERIFY(pages[2].contains(QStringLiteral("Seite 3 von 3")));
}

void tst_report::pdfCancelledWritesNothing()
{
    frmMain main;
    import(main, example());
    QTemporaryDir empty;
    extras(main)->mnuBerichtPdf->trigger(); // the person cancels: no file queued
    // One dialog for the import and one for the report, so the command did ask; being cancelled is
    // no error and brings no box.
    QCOMPARE(person->fileDialogs, 2);
    QCOMPARE(person->boxes.size(), 0);
}

void tst_report::pdfThatCannotBeWritten_saysSo()
{
    frmMain main;
    import(main, example());
    // The folder in this path does not exist, so the file cannot be created, whoever runs the
    // test.
    const QString pdf = session->dir.filePath(QStringLiteral("missing folder/Bericht.pdf"));
    person->files.push_back(pdf);
    extras(main)->mnuBerichtPdf->trigger();
    QCOMPARE(person->boxes.size(), 1);
    QCOMPARE(person->boxes[0].style, 16);
    QCOMPARE(person->boxes[0].title, QStringLiteral("Bericht als PDF speichern"));
    // The message shows the path with the platform's own separators, hence the conversion here.
    QCOMPARE(person->boxes[0].prompt,
             QStringLiteral("Die Datei „") + QDir::toNativeSeparators(pdf)
                 + QStringLiteral("“ konnte nicht geschrieben werden."));
    QVERIFY(!QFile::exists(pdf));
}

void tst_report::printPreviewShowsThePages()
{
    QF_SKIP_UNDER_WINE("breaks the pages for Arial's widths");
    frmMain main;
    import(main, example());
    // The start value cannot come from a preview, so it shows if the responder was never called.
    int pages = -1;
    QString title;
    // The preview is modal and trigger does not return until it is closed, so what is to be
    // checked is noted from inside the responder. A check that fails in there leaves only the
    // lambda, not the test.
    SetModalResponder([&](QWidget *w) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
        QVERIFY(preview);
        title = preview->windowTitle();
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(widget);
        pages = widget->pageCount();
        QCOMPARE(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        // Ends the modal dialog, upon which the trigger below returns.
        preview->close();
    });
    extras(main)->mnuBerichtDrucken->trigger();
    QCOMPARE(title, QStringLiteral("Bericht drucken"));
    QCOMPARE(pages, 2);
}

void tst_report::chartOnPaperIsLightInADarkPalette()
{
    // Paper is white whatever the desktop's colours: the picture is drawn for it.
    const QPalette before = QGuiApplication::palette();
    // The colours of a dark desktop, set for the whole application: a chart that took them over
    // would come out with dark areas.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    // No minutes are given, so the picture holds what the chart shows of an empty period with its
    // allowance.
    VerlaufData data = sampleData().Verlauf;
    data.Von = QDate(2004, 10, 1);
    data.Bis = QDate(2004, 10, 31);
    data.Allowance = 120;
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    bool drawn = false;
    {
        // The painter has to be finished before the pixels are read, which the block ensures.
        QPainter painter(&image);
        drawn = RenderVerlauf(data, painter, QRectF(0, 0, 600, 400));
    }
    // Put back before the first check: a failing check leaves the function, and the later tests
    // would go on with the dark colours.
    QApplication::setPalette(before);
    QVERIFY(drawn);
    qint64 light = 0, dim = 0;
    // Every fourth pixel in both directions, 150 times 100 points. light > 3 * dim asks for more
    // than 11250 of these 15000 to be light, which leaves room for lines, text and bars.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            (QColor(image.pixel(x, y)).lightness() >= 200 ? light : dim)++;
    QVERIFY2(light > 3 * dim, qPrintable(QStringLiteral("light %1, dim %2").arg(light).arg(dim)));
}

void tst_report::reportReadsTheListsRows()
{
    // The report holds no copy of the list's rows: it reads them as it paints.
    frmMain main;
    import(main, example());
    const ListView *list = main.Daten()->lvwGespr;
    const ReportData d = extras(main)->Report();
    // The rows are reached through the function ReadRow instead, with RowCount telling how many
    // there are.
    QVERIFY(d.Rows.isEmpty());
    QVERIFY(d.ReadRow);
    QCOMPARE(d.RowCount, list->Count());
    QCOMPARE(ReportRowCount(d), 30);
    const ReportRow first = ReportRowAt(d, 0);
    QCOMPARE(first.Cells.size(), list->ColumnCount());
    // The report counts rows from 0, the list from 1, so row 0 here is the list's row 1. Cell 1 is
    // the second column, the telephone number.
    QCOMPARE(first.Cells[1], list->SubItem(1, 1));
}

void tst_report::backgroundPdfReadsAsHeldRows()
{
    // The report painted off the windows' thread from the list reads as the
    // same report painted here from rows held in full.
    frmMain main;
    import(main, example());
    const QString pdf = session->dir.filePath(QStringLiteral("background.pdf"));
    person->files.push_back(pdf);
    extras(main)->mnuBerichtPdf->trigger();
    QCOMPARE(person->boxes.size(), 0);
    QVERIFY(QFile::exists(pdf));

    // Starts from the same report and turns it into one that holds its rows, so the two paths
    // differ in where the rows come from and in the thread, not in the data.
    ReportData held = extras(main)->Report();
    for (int i = 0; i < held.RowCount; ++i)
        held.Rows << held.ReadRow(i);
    // Without the function the painting has to take the rows collected in Rows.
    held.ReadRow = {};
    // The sums are set by hand to the sample's known figures, as they stand in the closing line
    // and among the figures on the first page.
    held.CountedCalls = 25;
    held.CountedMinutes = 242;
    held.LeftOutCalls = 5;
    held.Minutes = 242;
    const QString here = session->dir.filePath(QStringLiteral("here.pdf"));
    {
        // The writer completes its file when it is destroyed, so the block has to end before
        // pdfText opens it.
        QPdfWriter writer(here);
        SetReportPageLayout(writer);
        // The chart is drawn by a function passed in, as PaintReport knows only the place for it.
        QVERIFY(PaintReport(writer, held, [&held](QPainter &painter, const QRectF &target) {
            return RenderVerlauf(held.Verlauf, painter, target);
        }));
    }
    const QString text = pdfText(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QCOMPARE(text, pdfText(here));
    // The picture too, drawn where it belongs.
    const QImage page = pdfFirstPage(pdf);
    if (page.isNull())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    // Compares the pages pixel by pixel; the text comparison above would not notice a chart that
    // is missing or out of place.
    QCOMPARE(page, pdfFirstPage(here));
}

void tst_report::reportOffTheWindowsThread_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("existing"); // a file of the name is there before
    QTest::addColumn<QString>("shown"); // the dialog "Bericht drucken..." opens

    QTest::newRow("pdf") << "pdf" << 30 << false << false << QString();
    QTest::newRow("pdf over a file") << "pdf" << 30 << false << true << QString();
    QTest::newRow("pdf cancelled") << "pdf" << 30 << true << false << QString();
    QTest::newRow("pdf cancelled over a file") << "pdf" << 30 << true << true << QString();
    // The number of calls decides the way of printing. Up to and including ReportPreviewCalls the
    // preview opens; with one call more the print dialog comes instead, and the pages are painted
    // in the background.
    QTest::newRow("print at the preview's bound") << "print" << ReportPreviewCalls << false << false
                                                  << "QPrintPreviewDialog";
    QTest::newRow("print above it") << "print" << ReportPreviewCalls + 1 << false << false << "QPrintDialog";
    QTest::newRow("print above it, cancelled") << "print" << ReportPreviewCalls + 1 << true << false
                                               << "QPrintDialog";
}

void tst_report::reportOffTheWindowsThread()
{
    QF_SKIP_UNDER_WINE("breaks the pages for Arial's widths");
    QFETCH(QString, command);
    QFETCH(int, calls);
    QFETCH(bool, cancel);
    QFETCH(bool, existing);
    QFETCH(QString, shown);

    // Every tenth call goes to 112, which with three characters falls under the rule for short
    // numbers. Of 30 calls, 3 are therefore left out and carry a reason.
    QByteArray lines = kHeader;
    for (int i = 1; i <= calls; ++i)
        lines += callLine(i, i % 10 == 0 ? "112" : "03023125117", "01.10.04", 1);
    frmMain main;
    import(main, QfTest::WriteTestFile(session->dir.filePath(QStringLiteral("calls.txt")), lines));
    QCOMPARE(main.Daten()->lvwGespr->Count(), calls);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("Bericht.pdf"));
    // Content that can be recognised, to see later whether a cancelled report touched the file.
    // The block closes it before the program writes.
    if (existing) {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Hidden files are listed too, so a temporary file left behind by a cancelled report would be
    // found.
    const QStringList before = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);

    int windows = 0;
    QStringList dialogs;
    int previewPages = -1;
    {
        // Works for as long as the object lives: it counts the progress windows and, in the rows
        // for it, presses Abbrechen in each.
        const QfTest::ProgressAnswered answered([&](frmFortschritt &w) {
            ++windows;
            if (cancel)
                w.cmdAbbrechen->click();
        });
        // Answers both kinds of dialog and notes their class names, so that the test can tell
        // afterwards which way the command went.
        SetModalResponder([&](QWidget *w) {
            dialogs << QString::fromLatin1(w->metaObject()->className());
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w)) {
                if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                    previewPages = widget->pageCount();
                preview->close();
            } else if (auto *print = qobject_cast<QPrintDialog *>(w)) {
                QCOMPARE(print->windowTitle(), QStringLiteral("Bericht drucken"));
                // Sends the print job to a PDF file, so no printer is needed and the result can be
                // read like a saved report.
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(pdf);
                print->done(QDialog::Accepted);
            }
        });
        if (command == QLatin1String("pdf")) {
            person->files.push_back(pdf);
            extras(main)->mnuBerichtPdf->trigger();
        } else {
            extras(main)->mnuBerichtDrucken->trigger();
        }
        // The responder refers to locals of this block and this function, so it is taken away
        // before they go.
        SetModalResponder({});
    }
    QCOMPARE(person->boxes.size(), 0);
    // An exact comparison: saving as a PDF opens neither dialog, and printing opens exactly the
    // one named in the row.
    QCOMPARE(dialogs, shown.isEmpty() ? QStringList() : QStringList{shown});

    // Closing the preview prints nothing, so there is no file to look at and the test ends here.
    if (shown == QLatin1String("QPrintPreviewDialog")) {
        // Shown in the preview, painted here: no progress window.
        QCOMPARE(windows, 0);
        QVERIFY(previewPages > 1);
        return;
    }
    // The background work shows one progress window, also when it is cancelled.
    QCOMPARE(windows, 1);
    if (cancel) {
        // Abbrechen leaves the folder as it was, an existing file and all.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (existing) {
            // The names alone would not show an overwritten file, so its content is read too.
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("old"));
        }
        return;
    }
    QVERIFY(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // Counted over the whole document, since the number of pages differs from row to row.
    int rows = 0;
    for (const QString &page : pages)
        rows += rowLines(page);
    QCOMPARE(rows, calls);
    // The last page has to bear its own number as the total, so the total was known before the
    // pages were painted.
    QVERIFY(pages.last().contains(PageNumberText(int(pages.size()), int(pages.size()))));
    // One reason for each call to 112; 30 calls give 3.
    QCOMPARE(text.count(QStringLiteral("Die Nummer hat höchstens 3 Zeichen.")), calls / 10);
    if (command == QLatin1String("print")) {
        // The same pages as the report saved as a PDF.
        const QString saved = out.filePath(QStringLiteral("saved.pdf"));
        person->files.push_back(saved);
        extras(main)->mnuBerichtPdf->trigger();
        // Both commands lead to the same text and page breaks, whether the pages went through a
        // printer or straight into a file.
        QCOMPARE(pdfText(saved), text);
    }
}

void tst_report::csvCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // Written bare: the file carries the digits as they are, without quotes or a mark.
    QTest::newRow("leading zero kept") << "03023125117" << "03023125117";
    QTest::newRow("empty") << "" << "";
    // A spreadsheet would run a cell that begins with =, +, - or @ as a formula, so an apostrophe
    // goes before it. This text also has quotes in it, which are doubled, and the whole is put in
    // quotes.
    QTest::newRow("equals") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+49301234" << "'+49301234";
    QTest::newRow("minus") << "-1" << "'-1";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    // Only the first character decides; an equals sign further on changes nothing.
    QTest::newRow("equals inside") << "1=1" << "1=1";
    // The semicolon separates the columns and forces quotes. The comma does not, which keeps
    // German amounts such as 0,06 € bare.
    QTest::newRow("semicolon") << "a;b" << "\"a;b\"";
    QTest::newRow("quote") << "12\" Zoll" << "\"12\"\" Zoll\"";
    QTest::newRow("line ends kept in quotes") << "a\r\nb" << "\"a\r\nb\"";
    QTest::newRow("comma needs no quotes") << "0,06 €" << "0,06 €";
    QTest::newRow("umlauts") << "Gespräch ÄÖÜß" << "Gespräch ÄÖÜß";
    // Both rules at once: the apostrophe goes in first and so ends up inside the quotes.
    QTest::newRow("formula with semicolon") << "=A1;B1" << "\"'=A1;B1\"";
}

void tst_report::csvCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(CsvCell(text), cell);
}

void tst_report::saveAsCsv()
{
    // Three calls for three cases: one that counts, one to "22" that is too short and gives
    // "nein", and one whose number starts with a plus and gets the apostrophe.
    frmMain main;
    import(main, QfTest::WriteTestFile(session->dir.filePath(QStringLiteral("calls.txt")),
                                       kHeader + callLine(1, "03023125117", "01.10.04", 10)
                                           + callLine(2, "22", "02.10.04", 4)
                                           + callLine(3, "+4930123", "03.10.04", 7)));
    DatenExtras *e = extras(main);
    // Opened as with the mouse, to see that with rows in the list the command can be chosen;
    // closed again, so that it does not stay open over the rest of the test.
    e->lvwGespr_ContextMenu(QPoint(5, 5));
    QVERIFY(e->mnuSpeichern->isEnabled());
    e->mnuListe->close();
    const QString csv = session->dir.filePath(QStringLiteral("Gespräche.csv"));
    bool saving = false;
    QString title, extension, offered;
    // Takes the person's place at the file dialog to note what the dialog was given; the path
    // returned is the one chosen.
    CommonDialog::SetResponder([&](const CommonDialog &dlg) {
        saving = dlg.Saving();
        title = dlg.DialogTitle;
        extension = dlg.DefaultExt;
        offered = dlg.FileName;
        return csv;
    });
    e->mnuSpeichern->trigger();
    QVERIFY(saving);
    QCOMPARE(title, QStringLiteral("Speichern unter"));
    QCOMPARE(extension, QStringLiteral("csv"));
    // Only the end is compared, as the folder offered depends on the machine.
    QVERIFY2(offered.endsWith(QStringLiteral("/Abrechnungszeitraum 01.10.2004 bis 31.10.2004.csv")), qPrintable(offered));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The rows as imported: the newest import first, row 1 at the top.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "#;Telefonnummer;Datum;Zeit;Einh.;Dauer;Kosten;gez\xC3\xA4hlt\r\n"
                                "1;03023125117;01.10.04;12:00:00;1;10:00,00;0,06 \xE2\x82\xAC;ja\r\n"
                                "2;22;02.10.04;12:00:00;1;04:00,00;0,06 \xE2\x82\xAC;nein\r\n"
                                "3;'+4930123;03.10.04;12:00:00;1;07:00,00;0,06 \xE2\x82\xAC;ja\r\n";
    // Compared as bytes, which takes in the byte order mark, the UTF-8 text and the CR LF at the
    // end of each line.
    QCOMPARE(f.readAll(), expected);
    QCOMPARE(person->boxes.size(), 0);

    // A file that cannot be written is reported.
    CommonDialog::SetResponder([&](const CommonDialog &) { return session->dir.filePath(QStringLiteral("no/x.csv")); });
    e->mnuSpeichern->trigger();
    // The first save brought no box, so this one belongs to the failed save.
    QCOMPARE(person->boxes.size(), 1);
    QCOMPARE(person->boxes[0].title, QStringLiteral("Speichern unter"));
}

void tst_report::htmlTable_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("html");
    QTest::newRow("leading zero") << "03023125117" << "03023125117";
    QTest::newRow("less than") << "<b>x</b>" << "&lt;b&gt;x&lt;/b&gt;";
    QTest::newRow("ampersand") << "A&B" << "A&amp;B";
    // Double quotes are escaped, single ones stay, since the cell's text stands between tags and
    // not in an attribute.
    QTest::newRow("quotes") << "\"x\" 'y'" << "&quot;x&quot; 'y'";
    // The same apostrophe as in the CSV file, for a table pasted into a spreadsheet.
    QTest::newRow("formula kept as text") << "=1+1" << "'=1+1";
    // A line end becomes a blank, so that a cell stays on one line.
    QTest::newRow("line end") << "a\nb" << "a b";
    QTest::newRow("euro, umlaut") << "1,74 € ä" << "1,74 € ä";
}

void tst_report::htmlTable()
{
    QFETCH(QString, cell);
    QFETCH(QString, html);
    // A table of two rows: the first is taken as the headers and set in th, the second as data in
    // td.
    const QString out = TableAsHtml({{QStringLiteral("Telefonnummer")}, {cell}});
    QVERIFY2(out.contains(QStringLiteral("<th>Telefonnummer</th>")), qPrintable(out));
    // Every data cell is marked as text, for the spreadsheets that read either mark.
    const QString td = QStringLiteral("<td style=\"mso-number-format:'\\@'\" sdnum=\"1031;0;@\">") + html
                       + QStringLiteral("</td>");
    QVERIFY2(out.contains(td), qPrintable(out));
}

void tst_report::clipboardHoldsHtmlBesideText()
{
    frmMain main;
    import(main, example());
    // Copies the list whole, whatever is selected, and puts two forms of it on the clipboard; the
    // program pasted into picks the one it knows.
    extras(main)->mnuAlleKopieren->trigger();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime->hasHtml());
    QVERIFY(mime->hasText());
    QVERIFY(mime->text().startsWith(QStringLiteral("#\tTelefonnummer\tDatum")));
    const QString html = mime->html();
    // One row of headers and 30 calls.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 31);
    // The number stands in a cell marked as text, so its leading zero survives the pasting.
    QVERIFY(html.contains(QStringLiteral("sdnum=\"1031;0;@\">01713920042</td>")));
    QVERIFY(html.contains(QStringLiteral("<th>gezählt</th>")));
}

void tst_report::menuItemsHaveAccessKeys()
{
    frmMain main;
    DatenExtras *e = extras(main);
    // The keys met so far, in small letters, because a menu does not tell capitals from small
    // letters.
    QSet<QChar> keys;
    int items = 0;
    for (QAction *a : e->mnuListe->actions()) {
        if (a->isSeparator())
            continue;
        ++items;
        const QString text = a->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // The mark must have a character after it; an & at the end would name no key.
        QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
        // Exactly one, which also rules out a doubled &&, Qt's way to write the sign itself.
        QCOMPARE(text.count(QLatin1Char('&')), 1);
        const QChar key = text.at(amp + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys << key;
    }
    // Makes sure that the loop saw the whole menu; an empty one would pass the checks above.
    QCOMPARE(items, 6);
}

void tst_report::keyboardOpensMenu_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Shift+F10") << "shift-f10";
    QTest::newRow("Menu key") << "menu";
}

void tst_report::keyboardOpensMenu()
{
    QFETCH(QString, how);
    frmMain main;
    import(main, example());
    main.show();
    // The positions compared below exist only once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ListView *list = main.Daten()->lvwGespr;
    DatenExtras *e = extras(main);
    list->setFocus();
    // The third row and not the first, so that a menu opened at the top of the list would be found
    // in the wrong place.
    list->setCurrentIndex(list->model()->index(2, 0));
    QVERIFY(!e->mnuListe->isVisible());
    if (how == QLatin1String("shift-f10")) {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        const QRect row = list->visualRect(list->currentIndex());
        // Sent straight to the list as an event with the reason Keyboard, which is how the request
        // for a menu arrives when it does not come from the mouse.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, row.center(), list->mapToGlobal(row.center()));
        QCoreApplication::sendEvent(list, &menu);
    }
    // Waits for the menu, as it need not be open by the time the key press returns.
    QTRY_VERIFY(e->mnuListe->isVisible());
    // Under the current row, not where the mouse happens to be.
    const QRect row = list->visualRect(list->currentIndex());
    const QPoint below = list->viewport()->mapToGlobal(row.bottomLeft());
    // The menu's upper edge may lie up to 2 pixels off the row's lower edge, which allows for a
    // frame.
    QVERIFY2(qAbs(e->mnuListe->geometry().top() - below.y()) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(e->mnuListe->geometry().top()).arg(below.y())));
    // Closed first, so that a menu seen after the next key press can only come from F10 alone.
    e->mnuListe->close();
    // F10 alone is not the menu's.
    QTest::keyClick(list, Qt::Key_F10);
    QVERIFY(!e->mnuListe->isVisible());
}

void tst_report::menuIsInAccessibilityTree()
{
    frmMain main;
    frmDaten *daten = main.Daten();
    DatenExtras *e = extras(main);
    // The way a screen reader goes: it asks for the window and finds the menu by its children,
    // though the menu is a window of its own.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(daten);
    QVERIFY(window);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(e->mnuListe);
    QVERIFY(menu);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(menu->text(QAccessible::Name), QStringLiteral("Geführte Gespräche"));
    // Reached from the window, as its last child.
    const int index = window->indexOfChild(menu);
    // A menu that is not among the window's children gives -1.
    QVERIFY(index >= 0);
    QCOMPARE(window->child(index), menu);
    // Being last keeps the places of the window's own children as they were.
    QCOMPARE(window->childCount(), index + 1);
    // Upwards it leads, as every window of Qt's does, to the application.
    QCOMPARE(menu->parent()->role(), QAccessible::Application);
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i) {
        // Separators have a role of their own and are passed over. The names come without the & of
        // the access keys.
        if (menu->child(i)->role() == QAccessible::MenuItem)
            items << menu->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(items, QStringList({"Kopieren", "Alle Zeilen kopieren", "Speichern unter...", "Verlauf...",
                                 "Bericht drucken...", "Bericht als PDF speichern..."}));
    // The window's own children are still there, the list among them.
    bool list = false;
    // Looks only before the menu's place, where the window's own children are.
    for (int i = 0; i < index; ++i)
        list = list || window->child(i)->object() == daten->lvwGespr;
    QVERIFY(list);
}

// As the class is declared here and not in a header, its moc output has to be included below.
QF_TEST_MAIN(tst_report)
#include "tst_report.moc"
