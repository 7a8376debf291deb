/*
 * Builds the texts of the period report and paints them onto pages in two passes over the rows.
 * PaintReport first draws what stands above the table, since its height sets the room for rows on
 * page one; then it measures the rows in table lines, has PaginateRows divide them, and reads them
 * again to draw them page by page. The small text functions supply the words, the Painter class
 * the fonts, measures and drawing steps. Measuring and drawing must agree on font, padding and
 * wrap flags, or text runs out of its row.
 */
#include "period/report.h"

#include "app/frmMain.h"
#include "period/projection.h"
#include "vb/text.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

QString ReportTitle(const ReportData &d)
{
    return QStringLiteral("Abrechnungszeitraum von ") + DateToText(d.Von) + QStringLiteral(" bis ") + DateToText(d.Bis);
}

QString TariffText(qint64 allowance)
{
    if (allowance == 120 || allowance == 240 || allowance == 360)
        return QStringLiteral("quotafon ") + QString::number(allowance);
    return QStringLiteral("eigene Minutenzahl");
}

QStringList ReportTitleLines(const ReportData &d)
{
    return {QStringLiteral("Tarif: ") + TariffText(d.Allowance) + QStringLiteral(", Kontingent ") + MinutesText(d.Allowance),
            QStringLiteral("Gedruckt am ") + DateToText(d.Today) + QStringLiteral(" mit ") + d.Program};
}

QStringList ReportFigureLines(const ReportData &d)
{
    QStringList lines;
    lines << QStringLiteral("Summe: ") + MinutesText(d.Minutes);
    lines << QStringLiteral("Verbleibende Minuten: ") + MinutesText(d.Allowance - d.Minutes);
    // The days as the window's timeline counts them, on the day printed.
    const bool inside = BetweenDates(d.Von, d.Bis, d.Today) == vbTrue;
    lines << QStringLiteral("Verbleibende Tage: ")
                 + (inside ? GermanNumber(DaysBetween(d.Today, d.Bis)) : QStringLiteral("Zeitraum überschritten!"));
    lines << (d.Minutes > d.Allowance ? QStringLiteral("Gesprächskontingent überschritten!")
                                      : QStringLiteral("Gesprächskontingent nicht überschritten."));
    if (inside) {
        const QString projection = ProjectionText(d.Verlauf.Days, d.Allowance, d.Von, d.Bis, d.Today);
        if (!projection.isEmpty())
            lines += projection.split(QLatin1Char('\n'));
    }
    return lines;
}

QStringList ReportHeaders(const ReportData &d)
{
    // Must append in the same order as ReportCells, because headers and cells are matched by
    // position alone.
    return d.Headers + QStringList{QStringLiteral("gezählt"), QStringLiteral("Grund")};
}

QStringList ReportCells(const ReportRow &row)
{
    return row.Cells + QStringList{row.Counted ? QStringLiteral("ja") : QStringLiteral("nein"),
                                   row.Counted ? QString() : row.Reason};
}

QString ReportReason(const QString &tooltip)
{
    // Blank lines fall away, and the first remaining line goes just when it is exactly this
    // heading; a tooltip without it keeps all its text.
    QStringList lines = tooltip.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first() == QStringLiteral("Nicht gezählt:"))
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString ReportLastLine(const ReportData &d)
{
    return QStringLiteral("Gezählt: ") + CallsText(d.CountedCalls) + QStringLiteral(" mit ") + MinutesText(d.CountedMinutes)
           + QStringLiteral(". Durch die Ignorier-Regeln nicht gezählt: ") + CallsText(d.LeftOutCalls) + QLatin1Char('.');
}

int ReportRowCount(const ReportData &d)
{
    return d.ReadRow ? std::max(d.RowCount, 0) : int(d.Rows.size());
}

ReportRow ReportRowAt(const ReportData &d, int index)
{
    // index is not checked: it must lie from 0 to ReportRowCount - 1. PaintReport asks for a row
    // once to measure and once to draw it, so ReadRow has to give the same cells both times.
    return d.ReadRow ? d.ReadRow(index) : d.Rows[index];
}

QString PageNumberText(int page, int pages)
{
    return QStringLiteral("Seite ") + GermanNumber(page) + QStringLiteral(" von ") + GermanNumber(pages);
}

QList<ReportPage> PaginateRows(const QList<int> &rowLines, int firstPageLines, int pageLines, int trailerLines)
{
    // Rows 1, 1 and 3 lines tall, with 2 lines on the first page, 5 on the others and 2 for the
    // trailer, give the pages {0, 2} and {2, 1}: the third row opens a page and leaves 2 lines,
    // where the trailer fits. With a trailer of 3 lines, {3, 0} would follow.
    QList<ReportPage> pages;
    ReportPage page;
    // What stands above the table may leave no room at all; a negative value becomes 0 and the
    // first row goes to the second page.
    int room = std::max(firstPageLines, 0);
    bool first = true;
    // A page after the first that has no rows yet takes the next row however
    // tall it is: it would fit no other page either.
    auto fresh = [&] { return page.Count == 0 && !first; };
    for (int i = 0; i < rowLines.size(); ++i) {
        const int need = std::max(rowLines[i], 1);
        if (need > room && !fresh()) {
            pages << page;
            page = ReportPage{i, 0};
            room = pageLines;
            first = false;
        }
        ++page.Count;
        room -= need;
    }
    if (trailerLines > room && !fresh()) {
        pages << page;
        page = ReportPage{int(rowLines.size()), 0};
    }
    pages << page;
    return pages;
}

void SetReportPageLayout(QPagedPaintDevice &device)
{
    // To be set before PaintReport, whose helper reads the device's width and height once at the
    // start.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                     QPageLayout::Millimeter));
}

namespace {

// Widths of the columns in millimetres; the reason takes what is left.
constexpr double ColumnMm[] = {8, 27, 15, 14, 10, 16, 15, 13};

// Fonts, measures and drawing steps for one device. Lengths are in device units, got from
// millimetres by mm(); the device and the begun QPainter are held by reference and must outlive
// this object.
class Painter
{
public:
    Painter(QPagedPaintDevice &device, QPainter &p)
        : m_device(device)
        , p(p)
        , m_dpi(device.logicalDpiY())
    {
        // Arial's widths on every system (Liberation Sans where Arial is missing).
        QFont base(QStringLiteral("Arial"));
        base.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
        body = base;
        body.setPointSizeF(8.5);
        bold = body;
        bold.setBold(true);
        text = base;
        text.setPointSizeF(9.5);
        heading = base;
        heading.setPointSizeF(10.5);
        heading.setBold(true);
        title = base;
        title.setPointSizeF(15);
        title.setBold(true);
        width = device.width();
        height = device.height();
        line = mm(5.7);
        footer = mm(8);
        pad = mm(1);
    }

    double mm(double v) const { return v * m_dpi / 25.4; }

    // Measured for the device and not for the screen, so that the widths are those of the printed
    // text.
    QFontMetricsF metrics(const QFont &f) const { return QFontMetricsF(f, &m_device); }

    // Draws wrapped text from the top y and returns the height it took.
    double block(const QFont &f, const QString &s, double y, const QColor &colour = Qt::black)
    {
        // The font must be set first, because boundingRect measures with the painter's current
        // font.
        p.setFont(f);
        p.setPen(colour);
        const QRectF area(0, y, width, height);
        const QRectF used = p.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
        p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
        return used.height();
    }

    QList<double> columns(int count) const
    {
        // Nine headers on a page 180 mm wide: the eight fixed columns take 118 mm and the last
        // gets 62. Further columns before the last get 15 mm, and the last keeps at least 10 mm
        // even where that passes the page's edge.
        QList<double> w;
        double used = 0;
        for (int c = 0; c < count - 1; ++c) {
            const double v = mm(c < int(std::size(ColumnMm)) ? ColumnMm[c] : 15);
            w << v;
            used += v;
        }
        w << std::max(width - used, mm(10));
        return w;
    }

    // A cell's text wraps within its column: the reason at its words, any
    // other text (a long number) anywhere, so that nothing is cut off.
    static int wrapFlags(bool last)
    {
        return Qt::AlignLeft | Qt::AlignTop | (last ? Qt::TextWordWrap : Qt::TextWrapAnywhere);
    }

    // The lines of the table a row takes: its tallest cell's.
    int rowLines(const QStringList &cells, const QList<double> &w) const
    {
        const QFontMetricsF fm = metrics(body);
        double tallest = 0;
        for (int c = 0; c < cells.size() && c < w.size(); ++c) {
            if (cells[c].isEmpty() || fm.horizontalAdvance(cells[c]) <= w[c] - 2 * pad)
                continue;
            const QRectF r = fm.boundingRect(QRectF(0, 0, w[c] - 2 * pad, 1e9), wrapFlags(c == cells.size() - 1),
                                             cells[c]);
            tallest = std::max(tallest, r.height());
        }
        // Adds the gap that one line of text leaves in a table line, then rounds up to whole table
        // lines; 0.01 is taken off so that a rounding error does not cost a line. With text lines
        // of 4 mm and table lines of 5.7 mm, five wrapped lines need (20 + 1.7) / 5.7 = 3.81, so
        // 4.
        return std::max(1, int(std::ceil((tallest + (line - fm.height())) / line - 0.01)));
    }

    void rowCells(const QStringList &cells, const QList<double> &w, double y, double rowHeight, const QFont &f,
                  const QColor &colour)
    {
        p.setFont(f);
        p.setPen(colour);
        const QFontMetricsF fm = metrics(f);
        // Centres the first line of text in a table line; wrapped lines run on below it, with the
        // same padding and flags that rowLines measured with.
        const double top = y + (line - fm.height()) / 2;
        double x = 0;
        for (int c = 0; c < cells.size() && c < w.size(); ++c) {
            const QRectF cell(x + pad, top, w[c] - 2 * pad, rowHeight - (top - y));
            p.drawText(cell, wrapFlags(c == cells.size() - 1), cells[c]);
            x += w[c];
        }
    }

    void footerLine(const QString &left, const QString &right)
    {
        const double y = height - footer + mm(2);
        p.setPen(QPen(QColor(128, 128, 128), mm(0.2)));
        p.drawLine(QPointF(0, y), QPointF(width, y));
        p.setFont(body);
        p.setPen(Qt::black);
        const QRectF area(0, y + mm(1), width, footer - mm(3));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, left);
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, right);
    }

    QPagedPaintDevice &m_device;
    QPainter &p;
    double m_dpi;
    QFont body, bold, text, heading, title;
    double width = 0, height = 0, line = 0, footer = 0, pad = 0;
};

} // namespace

bool PaintReport(QPagedPaintDevice &device, const ReportData &d, const ReportChartPainter &chart, int *pages,
                 const ReportProgress &progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    Painter r(device, painter);

    // What stands above the table on the first page, drawn first; its height
    // decides how many rows follow there.
    double y = 0;
    y += r.block(r.title, ReportTitle(d), y);
    y += r.mm(1.5);
    for (const QString &s : ReportTitleLines(d))
        y += r.block(r.text, s, y);
    y += r.mm(5);
    // The sum is found by its label, so a new wording in ReportFigureLines must be followed here,
    // or the line loses its bold heading font.
    for (const QString &s : ReportFigureLines(d))
        y += r.block(s.startsWith(QStringLiteral("Summe:")) ? QFont(r.heading) : r.text, s, y);
    y += r.mm(5);
    y += r.block(r.heading, QStringLiteral("Verlauf des Abrechnungszeitraumes"), y);
    y += r.mm(1);
    const QRectF picture(0, y, r.width, r.mm(78));
    // Saved and restored around the chart, so that a pen, font or transformation it sets does not
    // reach the drawing after it. An empty chart is not called and leads to the frame with the
    // message.
    painter.save();
    const bool drawn = chart && chart(painter, picture);
    painter.restore();
    if (!drawn) {
        painter.setPen(QPen(QColor(128, 128, 128), r.mm(0.2)));
        painter.drawRect(picture);
        painter.setFont(r.text);
        painter.setPen(Qt::black);
        painter.drawText(picture, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Der Verlauf kann nicht gezeigt werden: seine Bibliothek fehlt."));
    }
    y = picture.bottom() + r.mm(5);
    y += r.block(r.heading, QStringLiteral("Geführte Gespräche"), y);
    y += r.mm(1);
    const double tableTop = y;

    const QStringList headers = ReportHeaders(d);
    const QList<double> w = r.columns(int(headers.size()));
    const int rows = ReportRowCount(d);
    const qint64 total = 2 * qint64(rows);
    qint64 done = 0;
    // Asked every so many rows; a stop leaves no job behind on a printer.
    auto goOn = [&](bool now) {
        // Goes on without asking when there is no progress function, or between multiples of 256
        // unless now is set. On a stop the painter is ended here, so the places that call this
        // just return false.
        if (!progress || (!now && done % 256 != 0) || progress(done, total))
            return true;
        if (auto *printer = dynamic_cast<QPrinter *>(&device))
            printer->abort();
        painter.end();
        return false;
    };
    QList<int> lines;
    lines.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        lines << r.rowLines(ReportCells(ReportRowAt(d, i)), w);
        ++done;
        if (!goOn(false))
            return false;
    }
    const double body = r.height - r.footer;
    const int firstLines = int(std::floor((body - tableTop) / r.line)) - 1; // the header row
    // On A4 with 273 mm between the margins, the footer's 8 mm leave 265; 265 / 5.7 gives 46 whole
    // lines, and less the header row 45, the value of ReportRowsPerPage.
    const int pageLines = int(std::floor(body / r.line)) - 1;
    const QList<ReportPage> layout = PaginateRows(lines, firstLines, pageLines, 2);

    const QColor notCounted(105, 105, 105);
    for (int n = 0; n < layout.size(); ++n) {
        if (n > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        y = n == 0 ? tableTop : 0;
        const ReportPage &page = layout[n];
        // The last page gets the header row even without rows, so that the totals stand under a
        // table; a first page left without rows, with others after it, does without.
        if (page.Count > 0 || n == layout.size() - 1) {
            r.rowCells(headers, w, y, r.line, r.bold, Qt::black);
            y += r.line;
            painter.setPen(QPen(Qt::black, r.mm(0.25)));
            painter.drawLine(QPointF(0, y), QPointF(r.width, y));
        }
        for (int i = page.First; i < page.First + page.Count; ++i) {
            const ReportRow row = ReportRowAt(d, i);
            const double h = lines[i] * r.line;
            if ((i - page.First) % 2 == 1)
                painter.fillRect(QRectF(0, y, r.width, h), QColor(238, 238, 238));
            r.rowCells(ReportCells(row), w, y, h, r.body, row.Counted ? QColor(Qt::black) : notCounted);
            y += h;
            ++done;
            if (!goOn(false))
                return false;
        }
        if (n == layout.size() - 1) {
            painter.setPen(QPen(Qt::black, r.mm(0.25)));
            painter.drawLine(QPointF(0, y), QPointF(r.width, y));
            y += r.mm(1.5);
            r.block(r.bold, ReportLastLine(d), y);
        }
        r.footerLine(ReportTitle(d) + QStringLiteral(" · ") + d.Program, PageNumberText(n + 1, int(layout.size())));
    }
    // Asked once more whatever the count is, while the job can still be stopped; *pages stays
    // untouched unless this point is passed.
    if (!goOn(true))
        return false;
    if (pages)
        *pages = int(layout.size());
    return painter.end();
}
