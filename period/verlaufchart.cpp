// The Verlauf dialog's chart: its series and scales built from the period,
// the dates under it fitted to its width, and its colours taken from the palette.

#include "period/frmVerlauf.h"
#include "period/verlaufsummary.h"

#include "vb/text.h"
#include "vb/twips.h"

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>

namespace {

// Blends two opaque colours, ofA being the share of a: black text at 0.18 on a white base gives 0
// * 0.18 + 1 * 0.82 = 0.82, a light grey. This keeps the greys in step with a light or dark
// palette.
QColor mixed(const QColor &a, const QColor &b, qreal ofA)
{
    return QColor::fromRgbF(float(a.redF() * ofA + b.redF() * (1 - ofA)), float(a.greenF() * ofA + b.greenF() * (1 - ofA)),
                            float(a.blueF() * ofA + b.blueF() * (1 - ofA)));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

QLineSeries *line(QChart *chart, const QString &name)
{
    auto *s = new QLineSeries(chart);
    s->setName(name);
    return s;
}

// A null series is passed over, because the projection and today's line exist for some periods
// only.
void setPen(QLineSeries *s, const QColor &colour, Qt::PenStyle style, int width)
{
    if (!s)
        return;
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidth(width);
    s->setPen(pen);
}

void styleAxis(QCategoryAxis *axis, const QFont &font, const QColor &text, const QColor &grid)
{
    if (!axis)
        return;
    axis->setLabelsFont(font);
    axis->setTitleFont(font);
    axis->setLabelsColor(text);
    axis->setTitleBrush(text);
    axis->setGridLineColor(grid);
    axis->setLinePenColor(grid);
}

// A scale whose figures stand on its lines, written the German way.
QCategoryAxis *scaleAxis(QChart *chart, const VerlaufScale &scale, const QString &title)
{
    auto *axis = new QCategoryAxis(chart);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, qreal(scale.Top()));
    axis->setStartValue(0);
    // Intervals + 1 figures, 0 included: 5 steps of 50 give 0, 50, ... 250. They must be added in
    // rising order, since the axis refuses an end value not above the last one.
    for (int i = 0; i <= scale.Intervals; ++i)
        axis->append(GermanNumber(i * scale.Step), qreal(i * scale.Step));
    axis->setTitleText(title);
    return axis;
}

} // namespace

// Works out bars and lines first, then the scales from their highest values, and adds series and
// axes to the chart before attaching one to the other. A period of no day ends early without
// series or axes, which is why updateTicks and applyColours test for them.
void frmVerlauf::buildChart()
{
    const VerlaufData &d = m_data;
    QChart *chart = m_chart;
    m_days = PeriodDays(d.Von, d.Bis);
    if (m_days == 0) {
        chart->setTitle(QStringLiteral("Der Zeitraum umfasst keinen Tag."));
        lblBalken->hide();
        return;
    }
    chart->setTitle(QStringLiteral("Abrechnungszeitraum vom ") + DateToText(d.Von) + QStringLiteral(" bis ")
                    + DateToText(d.Bis));
    m_withYear = LabelsWithYear(d.Von, d.Bis, d.Today);
    m_bins = VerlaufBins(d.Days, d.Von, d.Bis);
    const BinSize size = BinSizeFor(m_days);

    // The bars, each filling the middle of its days.
    auto *barsTop = new QLineSeries(chart);
    qint64 most = 0;
    for (const VerlaufBin &bin : m_bins) {
        most = std::max(most, bin.Minutes);
        // Bars without minutes stay in m_bins, so they can still be chosen, but draw nothing.
        if (bin.Minutes == 0)
            continue;
        const qreal from = qreal(d.Von.daysTo(bin.First));
        const qreal to = qreal(d.Von.daysTo(bin.Last) + 1);
        // The gap is left on both sides: a bar for day 3 runs from 3.15 to 3.85, and a full week
        // loses 0.7 of a day at each end.
        const qreal gap = (to - from) * (size == BinSize::Day ? 0.15 : 0.1);
        // Four corners starting and ending at 0, so one series can outline all the bars, running
        // along the base line between them.
        barsTop->append(from + gap, 0);
        barsTop->append(from + gap, qreal(bin.Minutes));
        barsTop->append(to - gap, qreal(bin.Minutes));
        barsTop->append(to - gap, 0);
    }
    m_bars = new QAreaSeries(barsTop);
    m_bars->setName(BarsName(size));
    // Starts empty; selectBar puts the chosen bar's corners into its upper series.
    m_focus = new QAreaSeries(new QLineSeries(chart));
    m_focus->setName(QStringLiteral("Gewählter Balken"));

    // The running sum rises over each day with calls and stays level between them.
    const std::vector<QPointF> sumPoints = SumPoints(d.Days, d.Von, d.Bis, d.Today);
    m_sum = line(chart, QStringLiteral("Summe"));
    for (const QPointF &p : sumPoints)
        m_sum->append(p);
    const qint64 sumEnd = sumPoints.empty() ? 0 : qint64(sumPoints.back().y());

    m_allowance = line(chart, QStringLiteral("Kontingent"));
    m_allowance->append(0, qreal(d.Allowance));
    m_allowance->append(qreal(m_days), qreal(d.Allowance));

    m_pace = line(chart, QStringLiteral("Gleichmäßiger Verbrauch"));
    m_pace->append(0, 0);
    // A straight line from 0 to the allowance at the period's end; a negative allowance counts as
    // 0 here and for the crossing.
    m_pace->append(qreal(m_days), qreal(std::max<qint64>(d.Allowance, 0)));

    // Above the allowance, from where the sum passes it.
    if (const auto crossing = AllowanceCrossing(d.Days, d.Von, d.Bis, d.Allowance)) {
        auto *upper = new QLineSeries(chart);
        auto *lower = new QLineSeries(chart);
        // The upper edge starts at the crossing itself, followed by the sum's later points. With
        // an allowance of 100 and a sum rising from (4, 80) to (5, 120), the crossing is at 4.5,
        // so the edge runs from (4.5, 100) to (5, 120) and the point at 4 is left out.
        upper->append(crossing->At, qreal(std::max<qint64>(d.Allowance, 0)));
        for (const QPointF &p : sumPoints) {
            if (p.x() > crossing->At)
                upper->append(p);
        }
        // There is a last point even if no sum point follows, as the crossing was added above. The
        // lower edge ends at the same place, so the area closes upright.
        const qreal end = upper->at(upper->count() - 1).x();
        lower->append(crossing->At, qreal(std::max<qint64>(d.Allowance, 0)));
        lower->append(end, qreal(std::max<qint64>(d.Allowance, 0)));
        m_over = new QAreaSeries(upper, lower);
        m_over->setName(QStringLiteral("Über dem Kontingent"));
        m_crossing = new QScatterSeries(chart);
        m_crossing->setName(CrossingText(*crossing));
        m_crossing->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        m_crossing->setMarkerSize(11);
        m_crossing->append(crossing->At, qreal(std::max<qint64>(d.Allowance, 0)));
    }

    qint64 projected = 0;
    if (const auto p = ProjectionLine(d.Days, d.Von, d.Bis, d.Today)) {
        m_projection = line(chart, QStringLiteral("Hochrechnung"));
        m_projection->append(p->first);
        m_projection->append(p->second);
        projected = qint64(p->second.y());
    }

    // The bars keep to the lower part of the picture, so that the lines stay clear above them.
    const auto [scale, barScale] = TwinScales(std::max({d.Allowance, sumEnd, projected}), most + most / 2);

    if (InPeriod(d.Von, d.Bis, d.Today)) {
        m_today = line(chart, QStringLiteral("Heute"));
        // Half a day on, to stand in the middle of today like the dates below. The line reaches
        // the top of the left scale, so it has to wait until that is known.
        const qreal at = qreal(d.Von.daysTo(d.Today)) + 0.5;
        m_today->append(at, 0);
        m_today->append(at, qreal(scale.Top()));
    }

    // Bars go in first and the lines after them, so that the lines are drawn over the bars.
    chart->addSeries(m_bars);
    chart->addSeries(m_focus);
    if (m_over)
        chart->addSeries(m_over);
    chart->addSeries(m_pace);
    chart->addSeries(m_allowance);
    if (m_projection)
        chart->addSeries(m_projection);
    chart->addSeries(m_sum);
    if (m_today)
        chart->addSeries(m_today);
    if (m_crossing)
        chart->addSeries(m_crossing);

    m_x = new QCategoryAxis(chart);
    m_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_x->setRange(0, qreal(m_days));
    m_x->setStartValue(0);
    // The lines' scale on the left, the bars' on the right, with the same
    // lines across: a bar is read on its own scale only.
    m_y = scaleAxis(chart, scale, QStringLiteral("Linien (Minuten)"));
    m_yBars = scaleAxis(chart, barScale, QStringLiteral("Balken (Minuten)"));
    // Both scales have the same number of steps, so the right one's lines would fall on those of
    // the left.
    m_yBars->setGridLineVisible(false);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    chart->addAxis(m_yBars, Qt::AlignRight);

    // The highlight must share the bars' axes: selectBar gives its corners in minutes of the right
    // scale.
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(m_bars), static_cast<QAbstractSeries *>(m_focus)}) {
        s->attachAxis(m_x);
        s->attachAxis(m_yBars);
    }
    for (QAbstractSeries *s : chart->series()) {
        if (s == m_bars || s == m_focus)
            continue;
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    // The width for the dates changes with the layout, so they are fitted again at each change of
    // the plot area.
    connect(chart, &QChart::plotAreaChanged, this, &frmVerlauf::updateTicks);
    updateTicks();

    lblBalken->setText(QStringLiteral("Minuten und Gespräche je ") + BinsWord(size)
                       + QStringLiteral(": mit der Maus auf einen Balken zeigen oder ihn im Bild mit den Pfeiltasten "
                                        "wählen."));
}

void frmVerlauf::updateTicks()
{
    if (!m_x || m_days == 0)
        return;
    const QFontMetrics metrics(m_x->labelsFont());
    // The last day's label stands for the width of them all, with two average characters as space
    // between neighbours.
    const qreal labelWidth = metrics.horizontalAdvance(TickLabel(m_data.Bis, m_withYear)) + metrics.averageCharWidth() * 2;
    // At least 1, so that the division below holds before the chart has been laid out.
    const qreal width = std::max<qreal>(m_chart->plotArea().width(), 1);
    // Turns pixels into days: 620 pixels for 31 days are 20 a day, so a label of 50 pixels needs a
    // gap of 2.5 days.
    const qreal minGap = labelWidth / (width / qreal(m_days));
    const std::vector<VerlaufTick> ticks = VerlaufTicks(m_data.Von, m_data.Bis, m_withYear, minGap);
    QStringList labels;
    for (const VerlaufTick &t : ticks)
        labels << t.Label;
    // New labels can shift the plot area and so call this again; stopping when nothing changes
    // ends that round.
    if (labels == m_x->categoriesLabels())
        return;
    // The old dates go first, because the axis takes neither a label it already has nor a value
    // below its last one.
    for (const QString &label : m_x->categoriesLabels())
        m_x->remove(label);
    for (const VerlaufTick &t : ticks)
        m_x->append(t.Label, t.At);
}

// Takes colours and fonts from the dialog's current palette and font, and can run again when they
// change. The axis fonts are set before updateTicks, which measures the labels with them.
void frmVerlauf::applyColours()
{
    const QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    const QColor plot = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::WindowText);
    const QColor highlight = pal.color(QPalette::Highlight);
    // Judged by the plot's own background, on a lightness from 0 to 255; it picks brighter reds
    // and greens for a dark one.
    const bool dark = plot.lightness() < 128;
    const QColor grid = mixed(text, plot, 0.18);

    m_chart->setBackgroundBrush(window);
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setPlotAreaBackgroundBrush(plot);
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setTitleBrush(text);
    QFont title = font();
    title.setBold(true);
    m_chart->setTitleFont(title);
    for (QCategoryAxis *axis : {m_x, m_y, m_yBars})
        styleAxis(axis, font(), text, grid);

    const QColor red = dark ? QColor(255, 90, 90) : QColor(200, 0, 0);
    // m_focus is made together with m_bars, so one test covers both.
    if (m_bars) {
        m_bars->setColor(mixed(text, plot, 0.2));
        m_bars->setBorderColor(mixed(text, plot, 0.4));
        m_focus->setColor(withAlpha(highlight, 200));
        m_focus->setBorderColor(text);
    }
    if (m_over) {
        // Mostly see-through, so that bars and grid still show beneath the area.
        m_over->setColor(withAlpha(red, 55));
        m_over->setBorderColor(Qt::transparent);
    }
    setPen(m_sum, highlight, Qt::SolidLine, 3);
    setPen(m_allowance, red, Qt::SolidLine, 2);
    setPen(m_pace, mixed(text, plot, 0.55), Qt::DashLine, 2);
    setPen(m_projection, highlight, Qt::DotLine, 3);
    setPen(m_today, dark ? QColor(100, 210, 100) : QColor(0, 140, 0), Qt::DotLine, 2);
    if (m_crossing) {
        m_crossing->setColor(red);
        m_crossing->setBorderColor(plot);
    }
    // Room for two lines, so that the chart keeps its place when a bar's line replaces the hint.
    lblBalken->setMinimumHeight(2 * lblBalken->fontMetrics().lineSpacing());
    // The chart keeps room for its figures in a larger font too.
    const QFontMetrics metrics(font());
    chtVerlauf->setMinimumSize(std::max(Twips(5400), 50 * metrics.averageCharWidth()),
                               std::max(Twips(3000), 13 * metrics.lineSpacing()));
    // Another font changes the width of the labels, and with it how many dates fit, even if the
    // plot area stays as it is.
    updateTicks();
    buildLegend();
}
