#pragma once

// The period on paper: a report of the open period to print or to save as a
// PDF. Its texts and its division into pages are plain functions over plain
// values; PaintReport draws it onto a printer or a PDF writer.

#include "period/verlaufdata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QRectF;

struct ReportRow
{
    QStringList Cells; // as the list shows them
    bool Counted = true;
    QString Reason; // why a call is not counted, in the words of its tooltip
};

struct ReportData
{
    QDate Von;
    QDate Bis;
    QDate Today; // the day printed
    QString Program; // "quotafon total 1.0.4"
    // The figures the window shows: the minutes counted and the allowance.
    qint64 Minutes = 0;
    qint64 Allowance = 0;
    QStringList Headers; // the list's columns
    QList<ReportRow> Rows;
    // Instead of Rows: RowCount rows read one at a time (0-based) as the pages
    // are laid out and painted, so that no copy of the list is held.
    std::function<ReportRow(int index)> ReadRow;
    int RowCount = 0;
    // The totals of the last line, from the rows themselves.
    int CountedCalls = 0;
    qint64 CountedMinutes = 0;
    int LeftOutCalls = 0;
    VerlaufData Verlauf; // the picture
};

// "Abrechnungszeitraum von 01.10.2004 bis 31.10.2004".
QString ReportTitle(const ReportData &d);
// The lines under the title: the tariff and its allowance, the day printed,
// the program and its version.
QStringList ReportTitleLines(const ReportData &d);
// "quotafon 120" for the three tariffs, else "eigene Minutenzahl".
QString TariffText(qint64 allowance);
// The window's figures: the sum, the minutes and days left, whether the
// allowance is exceeded, and the projection while today lies in the period.
QStringList ReportFigureLines(const ReportData &d);
// The column headers of the calls' table: the list's, "gezählt" and "Grund".
QStringList ReportHeaders(const ReportData &d);
// The cells of one row of the table, in the order of the headers.
QStringList ReportCells(const ReportRow &row);
// A row tooltip's reason for a call not counted, without its first line
// "Nicht gezählt:" (the column "gezählt" says so): one line a rule.
QString ReportReason(const QString &tooltip);
// "Gezählt: 25 Gespräche mit 242 Minuten. Durch die Ignorier-Regeln nicht
// gezählt: 5 Gespräche."
QString ReportLastLine(const ReportData &d);
// The rows of the report: ReadRow's when it is set, else Rows.
int ReportRowCount(const ReportData &d);
ReportRow ReportRowAt(const ReportData &d, int index);

// "Seite 1 von 2".
QString PageNumberText(int page, int pages);

// One page of the table: rows First .. First + Count - 1 (0-based).
struct ReportPage
{
    int First = 0;
    int Count = 0;
    bool operator==(const ReportPage &) const = default;
};
// Rows of the given heights in lines onto pages: the first page has room for
// firstPageLines, every further page for pageLines, and the last page for
// trailerLines more after its rows (else a page of its own follows for them).
// A row taller than a page stands alone on one. Always at least one page.
QList<ReportPage> PaginateRows(const QList<int> &rowLines, int firstPageLines, int pageLines, int trailerLines);

// Lines of the table on an A4 page after the first.
constexpr int ReportRowsPerPage = 45;
// Calls up to which printing shows the pages in a preview first (about 45 pages).
constexpr int ReportPreviewCalls = 2000;

// Draws the picture of the period into the rectangle; false when it cannot.
using ReportChartPainter = std::function<bool(QPainter &painter, const QRectF &target)>;

// How far the painting has come: rows laid out and rows painted of twice the
// rows; false stops it.
using ReportProgress = std::function<bool(qint64 done, qint64 total)>;

// Lays the report out for the device's page and draws it, page by page; the
// page layout (A4, margins) is the caller's. False when the device cannot be
// painted on, or progress stopped it (a printer's job is then aborted). The
// number of pages drawn goes to *pages. Paints on any thread when chart does.
bool PaintReport(QPagedPaintDevice &device, const ReportData &d, const ReportChartPainter &chart,
                 int *pages = nullptr, const ReportProgress &progress = {});
// The page layout the report is made for: A4 upright, margins of 15 mm at the
// sides and 12 mm at top and bottom.
void SetReportPageLayout(QPagedPaintDevice &device);
