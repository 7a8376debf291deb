#include "period/frmVerlauf.h"

#include "vb/text.h"
#include "vb/twips.h"

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

QString barsName(BinSize size)
{
    switch (size) {
    case BinSize::Day:
        break;
    case BinSize::Week:
        return QStringLiteral("Minuten pro Woche");
    case BinSize::Month:
        return QStringLiteral("Minuten pro Monat");
    }
    return QStringLiteral("Minuten pro Tag");
}

QString binsWord(BinSize size)
{
    switch (size) {
    case BinSize::Day:
        break;
    case BinSize::Week:
        return QStringLiteral("Woche");
    case BinSize::Month:
        return QStringLiteral("Monat");
    }
    return QStringLiteral("Tag");
}

QString binWhen(const VerlaufBin &bin)
{
    const QString text = BinText(bin);
    return text.left(text.indexOf(QStringLiteral(": ")));
}

QString outsideText(const DayMinutes &d)
{
    return QStringLiteral("Außerhalb des Zeitraums gezählt: ") + CallsText(d.OutsideCalls) + QStringLiteral(", ")
           + MinutesText(d.OutsideMinutes);
}

// The dialog's size for the rest of the run: it opens again as it was left.
QSize g_size;
bool g_maximized = false;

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

// Entries side by side, on as many lines as the width needs: the legend is
// never cut, whatever the font.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (QLayoutItem *item : m_items) {
            width += item->sizeHint().width() + gap();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int gap() const { return Twips(240); }
    int arrange(const QRect &rect, bool place) const
    {
        int x = rect.x();
        int y = rect.y();
        int line = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += line + Twips(30);
                line = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap();
            line = std::max(line, hint.height());
        }
        return y + line - rect.y();
    }
    QList<QLayoutItem *> m_items;
};

} // namespace

QString VerlaufSummary(const VerlaufData &d)
{
    const qint64 days = PeriodDays(d.Von, d.Bis);
    const auto periodDays = qsizetype(d.Days.PerDay.size());
    QString s;
    if (days == 0) {
        s = NoDayText(d.Von, d.Bis) + QLatin1Char('.');
    } else {
        s = QStringLiteral("Gezählt vom ") + DateToText(d.Von) + QStringLiteral(" bis ") + DateToText(d.Bis)
            + QStringLiteral(": ") + MinutesText(d.Days.InsideMinutes) + QStringLiteral(" an ") + GermanNumber(periodDays)
            + (periodDays == 1 ? QStringLiteral(" Tag") : QStringLiteral(" Tagen")) + QStringLiteral(" von ")
            + GermanNumber(days) + QStringLiteral("; Kontingent ") + MinutesText(d.Allowance) + QStringLiteral(".");
    }
    if (d.Days.OutsideCalls > 0)
        s += QLatin1Char(' ') + outsideText(d.Days) + QStringLiteral(" (nicht im Bild).");
    if (d.Unreadable > 0)
        s += QStringLiteral(" Ohne lesbares Datum oder Dauer: ") + GermanNumber(d.Unreadable)
             + QStringLiteral(" Zeilen (nicht im Bild).");
    if (days > 0) {
        // What the bars, the sum and its dotted continuation show.
        const std::vector<VerlaufBin> bins = VerlaufBins(d.Days, d.Von, d.Bis);
        const auto most = std::max_element(bins.begin(), bins.end(), [](const VerlaufBin &a, const VerlaufBin &b) {
            return a.Minutes < b.Minutes;
        });
        s += QStringLiteral(" Balken je ") + binsWord(BinSizeFor(days));
        if (most != bins.end() && most->Minutes > 0)
            s += QStringLiteral("; am meisten: ") + binWhen(*most) + QStringLiteral(", ") + MinutesText(most->Minutes)
                 + QStringLiteral(", ") + CallsText(most->Calls);
        s += QLatin1Char('.');
        const bool running = InPeriod(d.Von, d.Bis, d.Today);
        if (const auto crossing = AllowanceCrossing(d.Days, d.Von, d.Bis, d.Allowance))
            s += QLatin1Char(' ') + CrossingText(*crossing) + QLatin1Char('.');
        else
            s += running ? QStringLiteral(" Kontingent bisher nicht überschritten.")
                         : QStringLiteral(" Kontingent nicht überschritten.");
        if (const auto p = ProjectedMinutes(d.Days, d.Von, d.Bis, d.Today))
            s += QStringLiteral(" Hochrechnung bis ") + DateToText(d.Bis) + QStringLiteral(" (gepunktet): ")
                 + (p->Capped ? QStringLiteral("höchstens ") : QStringLiteral("etwa ")) + MinutesText(p->Minutes)
                 + QLatin1Char('.');
    }
    if (d.Today.isValid()) {
        s += QStringLiteral(" Heute ist der ") + DateToText(d.Today);
        if (days > 0 && (d.Today < d.Von || d.Today > d.Bis))
            s += QStringLiteral(", außerhalb des Zeitraums");
        s += QLatin1Char('.');
    }
    return s;
}

namespace {

QLineSeries *line(QChart *chart, const QString &name)
{
    auto *s = new QLineSeries(chart);
    s->setName(name);
    return s;
}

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
    for (int i = 0; i <= scale.Intervals; ++i)
        axis->append(GermanNumber(i * scale.Step), qreal(i * scale.Step));
    axis->setTitleText(title);
    return axis;
}

} // namespace

frmVerlauf::frmVerlauf(const VerlaufData &data, QWidget *owner)
    : QDialog(owner)
    , m_data(data)
{
    setWindowTitle(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    // A window the user sizes: maximise and close, no help.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_chart = new QChart;
    m_chart->legend()->setVisible(false); // the legend below wraps instead of cutting
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    chtVerlauf = new QChartView(m_chart, this);
    chtVerlauf->setRenderHint(QPainter::Antialiasing);
    chtVerlauf->setFocusPolicy(Qt::StrongFocus);
    chtVerlauf->viewport()->setMouseTracking(true);
    chtVerlauf->viewport()->installEventFilter(this);
    chtVerlauf->installEventFilter(this);

    fraLegende = new QWidget(this);
    fraLegende->setAccessibleName(QStringLiteral("Legende"));
    new FlowLayout(fraLegende);

    lblBalken = new QLabel(this);
    lblBalken->setTextFormat(Qt::PlainText);
    lblBalken->setWordWrap(true);

    lblInfo = new QLabel(this);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdClose = new QPushButton(QStringLiteral("Schließen"), this);
    cmdClose->setDefault(true);
    cmdClose->setMinimumWidth(Twips(1440));
    connect(cmdClose, &QPushButton::clicked, this, &frmVerlauf::cmdClose_Click);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Twips(120), Twips(120), Twips(120), Twips(120));
    layout->setSpacing(Twips(90));
    layout->addWidget(chtVerlauf, 1);
    layout->addWidget(fraLegende);
    layout->addWidget(lblBalken);
    layout->addWidget(lblInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    const QString summary = VerlaufSummary(data);
    lblInfo->setText(summary);
    chtVerlauf->setAccessibleName(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    chtVerlauf->setAccessibleDescription(summary);

    buildChart();
    applyColours();

    resize(g_size.isValid() ? g_size : QSize(Twips(9600), Twips(7260)).expandedTo(minimumSizeHint()));
    if (g_maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

frmVerlauf::~frmVerlauf()
{
    if (isVisible())
        keepSize();
}

void frmVerlauf::cmdClose_Click()
{
    close();
}

void frmVerlauf::keepSize()
{
    if (!m_shown)
        return;
    g_maximized = isMaximized();
    const QSize size = g_maximized ? normalGeometry().size() : this->size();
    if (size.isValid() && !size.isEmpty())
        g_size = size;
}

void frmVerlauf::showEvent(QShowEvent *event)
{
    m_shown = true;
    QDialog::showEvent(event);
}

void frmVerlauf::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Words that wrap take more lines in a narrower dialog; it never squeezes them.
    const int need = layout()->totalMinimumHeightForWidth(width());
    if (need != minimumHeight())
        setMinimumHeight(need);
}

void frmVerlauf::hideEvent(QHideEvent *event)
{
    keepSize();
    QToolTip::hideText();
    QDialog::hideEvent(event);
}

void frmVerlauf::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyColours();
    QDialog::changeEvent(event);
}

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
        if (bin.Minutes == 0)
            continue;
        const qreal from = qreal(d.Von.daysTo(bin.First));
        const qreal to = qreal(d.Von.daysTo(bin.Last) + 1);
        const qreal gap = (to - from) * (size == BinSize::Day ? 0.15 : 0.1);
        barsTop->append(from + gap, 0);
        barsTop->append(from + gap, qreal(bin.Minutes));
        barsTop->append(to - gap, qreal(bin.Minutes));
        barsTop->append(to - gap, 0);
    }
    m_bars = new QAreaSeries(barsTop);
    m_bars->setName(barsName(size));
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
    m_pace->append(qreal(m_days), qreal(std::max<qint64>(d.Allowance, 0)));

    // Above the allowance, from where the sum passes it.
    if (const auto crossing = AllowanceCrossing(d.Days, d.Von, d.Bis, d.Allowance)) {
        auto *upper = new QLineSeries(chart);
        auto *lower = new QLineSeries(chart);
        upper->append(crossing->At, qreal(std::max<qint64>(d.Allowance, 0)));
        for (const QPointF &p : sumPoints) {
            if (p.x() > crossing->At)
                upper->append(p);
        }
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
        const qreal at = qreal(d.Von.daysTo(d.Today)) + 0.5;
        m_today->append(at, 0);
        m_today->append(at, qreal(scale.Top()));
    }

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
    m_yBars->setGridLineVisible(false);
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    chart->addAxis(m_yBars, Qt::AlignRight);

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
    connect(chart, &QChart::plotAreaChanged, this, &frmVerlauf::updateTicks);
    updateTicks();

    lblBalken->setText(QStringLiteral("Minuten und Gespräche je ") + binsWord(size)
                       + QStringLiteral(": mit der Maus auf einen Balken zeigen oder ihn im Bild mit den Pfeiltasten "
                                        "wählen."));
}

void frmVerlauf::updateTicks()
{
    if (!m_x || m_days == 0)
        return;
    const QFontMetrics metrics(m_x->labelsFont());
    const qreal labelWidth = metrics.horizontalAdvance(TickLabel(m_data.Bis, m_withYear)) + metrics.averageCharWidth() * 2;
    const qreal width = std::max<qreal>(m_chart->plotArea().width(), 1);
    const qreal minGap = labelWidth / (width / qreal(m_days));
    const std::vector<VerlaufTick> ticks = VerlaufTicks(m_data.Von, m_data.Bis, m_withYear, minGap);
    QStringList labels;
    for (const VerlaufTick &t : ticks)
        labels << t.Label;
    if (labels == m_x->categoriesLabels())
        return;
    for (const QString &label : m_x->categoriesLabels())
        m_x->remove(label);
    for (const VerlaufTick &t : ticks)
        m_x->append(t.Label, t.At);
}

void frmVerlauf::applyColours()
{
    const QPalette pal = palette();
    const QColor window = pal.color(QPalette::Window);
    const QColor plot = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::WindowText);
    const QColor highlight = pal.color(QPalette::Highlight);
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
    if (m_bars) {
        m_bars->setColor(mixed(text, plot, 0.2));
        m_bars->setBorderColor(mixed(text, plot, 0.4));
        m_focus->setColor(withAlpha(highlight, 200));
        m_focus->setBorderColor(text);
    }
    if (m_over) {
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
    updateTicks();
    buildLegend();
}

void frmVerlauf::buildLegend()
{
    QLayout *flow = fraLegende->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_days == 0)
        return;
    const int h = fontMetrics().height();
    const int w = h * 2;
    auto add = [&](const QString &name, const std::function<void(QPainter &, const QRect &)> &draw) {
        auto *entry = new QWidget(fraLegende);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(h / 3);
        QPixmap icon(w * devicePixelRatio(), h * devicePixelRatio());
        icon.setDevicePixelRatio(devicePixelRatio());
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p, QRect(0, 0, w, h));
        }
        auto *swatch = new QLabel(entry);
        swatch->setPixmap(icon);
        auto *label = new QLabel(name, entry);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(swatch);
        row->addWidget(label);
        flow->addWidget(entry);
    };
    auto box = [](QAreaSeries *s) {
        return [s](QPainter &p, const QRect &r) {
            p.setPen(QPen(s->borderColor(), 1));
            p.setBrush(s->color());
            p.drawRect(r.adjusted(r.width() / 4, r.height() / 5, -r.width() / 4, -1));
        };
    };
    auto stroke = [](QLineSeries *s) {
        return [s](QPainter &p, const QRect &r) {
            p.setPen(s->pen());
            p.drawLine(QPointF(r.left() + 1, r.center().y() + 0.5), QPointF(r.right() - 1, r.center().y() + 0.5));
        };
    };
    add(m_bars->name(), box(m_bars));
    add(m_sum->name(), stroke(m_sum));
    add(m_allowance->name(), stroke(m_allowance));
    if (m_over)
        add(m_over->name(), box(m_over));
    if (m_crossing) {
        QScatterSeries *c = m_crossing;
        add(QStringLiteral("Kontingent überschritten"), [c](QPainter &p, const QRect &r) {
            p.setPen(QPen(c->borderColor(), 1));
            p.setBrush(c->color());
            const qreal radius = r.height() / 3.0;
            p.drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), radius, radius);
        });
    }
    add(m_pace->name(), stroke(m_pace));
    if (m_today)
        add(m_today->name(), stroke(m_today));
    if (m_projection)
        add(m_projection->name(), stroke(m_projection));
}

int frmVerlauf::BarAt(const QPoint &viewportPos) const
{
    if (m_bins.empty())
        return -1;
    const QPointF inChart = m_chart->mapFromScene(chtVerlauf->mapToScene(viewportPos));
    if (!m_chart->plotArea().contains(inChart))
        return -1;
    const QPointF value = m_chart->mapToValue(inChart, m_bars);
    return BinAt(m_bins, m_data.Von, value.x());
}

QPoint frmVerlauf::BarPosition(int bar) const
{
    if (bar < 0 || bar >= int(m_bins.size()))
        return {};
    const VerlaufBin &bin = m_bins[size_t(bar)];
    const qreal middle = (qreal(m_data.Von.daysTo(bin.First)) + qreal(m_data.Von.daysTo(bin.Last) + 1)) / 2;
    // Half way up the bar, or just above the base line for a day without calls.
    const qreal height = std::max(qreal(bin.Minutes) / 2, m_yBars->max() / 20);
    const QPointF top = m_chart->mapToPosition(QPointF(middle, height), m_bars);
    return chtVerlauf->mapFromScene(m_chart->mapToScene(top));
}

void frmVerlauf::selectBar(int bar, const QPoint &globalTip)
{
    if (bar < 0 || bar >= int(m_bins.size()))
        return;
    m_selected = bar;
    const VerlaufBin &bin = m_bins[size_t(bar)];
    const qreal from = qreal(m_data.Von.daysTo(bin.First));
    const qreal to = qreal(m_data.Von.daysTo(bin.Last) + 1);
    const qreal top = std::max<qreal>(qreal(bin.Minutes), m_yBars->max() / 100);
    m_focus->upperSeries()->replace(QList<QPointF>{{from, 0}, {from, top}, {to, top}, {to, 0}});
    const QString text = BinText(bin);
    lblBalken->setText(text);
    QToolTip::showText(globalTip, text, chtVerlauf);
}

bool frmVerlauf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chtVerlauf->viewport() && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const int bar = BarAt(move->position().toPoint());
        if (bar < 0)
            QToolTip::hideText();
        else if (bar != m_selected || !QToolTip::isVisible())
            selectBar(bar, move->globalPosition().toPoint());
    } else if (watched == chtVerlauf->viewport() && event->type() == QEvent::Leave) {
        QToolTip::hideText();
    } else if (watched == chtVerlauf && event->type() == QEvent::KeyPress && !m_bins.empty()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int last = int(m_bins.size()) - 1;
        int bar = m_selected;
        const int page = std::max(1, int(m_bins.size()) / 10);
        switch (key->key()) {
        case Qt::Key_Left:
            bar = bar < 0 ? 0 : std::max(bar - 1, 0);
            break;
        case Qt::Key_Right:
            bar = bar < 0 ? 0 : std::min(bar + 1, last);
            break;
        case Qt::Key_PageUp:
            bar = std::max(bar - page, 0);
            break;
        case Qt::Key_PageDown:
            bar = std::min(std::max(bar, 0) + page, last);
            break;
        case Qt::Key_Home:
            bar = 0;
            break;
        case Qt::Key_End:
            bar = last;
            break;
        default:
            return QDialog::eventFilter(watched, event);
        }
        selectBar(bar, chtVerlauf->viewport()->mapToGlobal(BarPosition(bar)));
        return true;
    } else if (watched == chtVerlauf && event->type() == QEvent::FocusIn && !m_bins.empty()) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        if (focus->reason() == Qt::TabFocusReason || focus->reason() == Qt::BacktabFocusReason) {
            const int bar = std::max(m_selected, 0);
            selectBar(bar, chtVerlauf->viewport()->mapToGlobal(BarPosition(bar)));
        }
    }
    return QDialog::eventFilter(watched, event);
}

QDialog *qf_MakeVerlauf(const VerlaufData &data, QWidget *owner)
{
    return new frmVerlauf(data, owner);
}

// The picture drawn into a rectangle of a page: laid out for the size the
// rectangle would have on a screen of 96 dpi, as the dialog lays it out, and
// painted three times as fine.
extern "C" QF_VERLAUF_EXPORT bool qf_RenderVerlauf(const VerlaufData &data, QPainter *painter, const QRectF &target)
{
    if (!painter || !painter->device() || target.isEmpty() || painter->device()->logicalDpiX() <= 0)
        return false;
    frmVerlauf dialog(data, nullptr);
    // Paper is white whatever the desktop's colours: the style's own light palette.
    dialog.setPalette(dialog.style()->standardPalette());
    QChart *chart = dialog.chart();
    const QSizeF size = target.size() * 96.0 / painter->device()->logicalDpiX();
    chart->resize(size);
    if (chart->layout())
        chart->layout()->activate();
    constexpr int fine = 3;
    QImage image((size * fine).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter onImage(&image);
    onImage.setRenderHint(QPainter::Antialiasing);
    onImage.setRenderHint(QPainter::TextAntialiasing);
    chart->scene()->render(&onImage, QRectF(QPointF(0, 0), size * fine), chart->sceneBoundingRect());
    onImage.end();
    painter->drawImage(target, image);
    return true;
}
