#include "period/frmVerlauf.h"

#include "vb/error.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include <algorithm>
#include <new>

QString VerlaufSummary(const VerlaufData &d)
{
    const qint64 days = PeriodDays(d.Von, d.Bis);
    QString s;
    if (days == 0) {
        s = QStringLiteral("Der Zeitraum vom ") + DateToText(d.Von) + QStringLiteral(" bis ") + DateToText(d.Bis)
            + QStringLiteral(" enthält keinen Tag.");
    } else {
        s = QStringLiteral("Gezählt vom ") + DateToText(d.Von) + QStringLiteral(" bis ") + DateToText(d.Bis)
            + QStringLiteral(": ") + MinutesText(d.Days.InsideMinutes) + QStringLiteral(" an ")
            + QString::number(d.Days.PerDay.size())
            + (d.Days.PerDay.size() == 1 ? QStringLiteral(" Tag") : QStringLiteral(" Tagen")) + QStringLiteral(" von ")
            + QString::number(days) + QStringLiteral("; Kontingent ") + MinutesText(d.Allowance) + QStringLiteral(".");
    }
    if (d.Days.OutsideCalls > 0)
        s += QStringLiteral(" Außerhalb des Zeitraums gezählt: ") + QString::number(d.Days.OutsideCalls)
             + (d.Days.OutsideCalls == 1 ? QStringLiteral(" Gespräch, ") : QStringLiteral(" Gespräche, "))
             + MinutesText(d.Days.OutsideMinutes) + QStringLiteral(" (nicht im Bild).");
    if (d.Unreadable > 0)
        s += QStringLiteral(" Ohne lesbares Datum oder Dauer: ") + QString::number(d.Unreadable)
             + QStringLiteral(" Zeilen (nicht im Bild).");
    if (d.Today.isValid()) {
        s += QStringLiteral(" Heute ist der ") + DateToText(d.Today);
        if (days > 0 && (d.Today < d.Von || d.Today > d.Bis))
            s += QStringLiteral(", außerhalb des Zeitraums");
        s += QLatin1Char('.');
    }
    return s;
}

namespace {

qreal at(const QDate &day, double fraction = 0)
{
    return qreal(day.startOfDay().toMSecsSinceEpoch()) + fraction * 24 * 3600 * 1000;
}

QLineSeries *line(QChart *chart, const QString &name, const QColor &colour, Qt::PenStyle style, int width)
{
    auto *s = new QLineSeries(chart);
    s->setName(name);
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidth(width);
    s->setPen(pen);
    return s;
}

} // namespace

frmVerlauf::frmVerlauf(const VerlaufData &data, QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(Twips(9600), Twips(7260));

    m_chart = new QChart;
    chtVerlauf = new QChartView(m_chart, this);
    chtVerlauf->setRenderHint(QPainter::Antialiasing);
    PlaceTwips(chtVerlauf, 120, 120, 9360, 5640);

    lblInfo = new QLabel(this);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(lblInfo, 120, 5820, 9360, 780);

    cmdClose = new QPushButton(QStringLiteral("Schließen"), this);
    cmdClose->setDefault(true);
    PlaceTwips(cmdClose, 8040, 6720, 1440, 375);
    connect(cmdClose, &QPushButton::clicked, this, &frmVerlauf::cmdClose_Click);

    const QString summary = VerlaufSummary(data);
    lblInfo->setText(summary);
    chtVerlauf->setAccessibleName(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    chtVerlauf->setAccessibleDescription(summary);

    buildChart(data);
}

void frmVerlauf::cmdClose_Click()
{
    close();
}

void frmVerlauf::buildChart(const VerlaufData &d)
{
    QChart *chart = m_chart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));

    const qint64 days = PeriodDays(d.Von, d.Bis);
    if (days == 0) {
        chart->setTitle(QStringLiteral("Der Zeitraum enthält keinen Tag."));
        return;
    }
    const QDate end = d.Bis.addDays(1); // the picture runs to the end of the last day
    chart->setTitle(QStringLiteral("Abrechnungszeitraum vom ") + DateToText(d.Von) + QStringLiteral(" bis ")
                    + DateToText(d.Bis));

    // Minutes per day as bars, each filling the middle of its day.
    auto *perDayTop = new QLineSeries(chart);
    qint64 mostInADay = 0;
    for (const auto &[day, minutes] : d.Days.PerDay) {
        perDayTop->append(at(day, 0.15), 0);
        perDayTop->append(at(day, 0.15), qreal(minutes));
        perDayTop->append(at(day, 0.85), qreal(minutes));
        perDayTop->append(at(day, 0.85), 0);
        mostInADay = std::max(mostInADay, minutes);
    }
    auto *perDay = new QAreaSeries(perDayTop);
    perDay->setName(QStringLiteral("Minuten pro Tag"));
    perDay->setColor(QColor(150, 180, 225));
    perDay->setBorderColor(QColor(70, 110, 180));

    // The running sum rises over each day with calls and stays level between them,
    // up to the last call or today, whichever is later, within the period.
    QLineSeries *sum = line(chart, QStringLiteral("Summe"), QColor(0, 90, 200), Qt::SolidLine, 3);
    qint64 running = 0;
    sum->append(at(d.Von), 0);
    QDate shownTo = d.Von;
    for (const auto &[day, minutes] : d.Days.PerDay) {
        sum->append(at(day), qreal(running));
        running += minutes;
        sum->append(at(day.addDays(1)), qreal(running));
        shownTo = day.addDays(1);
    }
    QDate last = shownTo;
    if (d.Today.isValid() && d.Today >= d.Von && d.Today <= d.Bis)
        last = std::max(last, d.Today.addDays(1));
    else if (d.Today.isValid() && d.Today > d.Bis)
        last = end;
    if (last > shownTo)
        sum->append(at(last), qreal(running));

    QLineSeries *allowance = line(chart, QStringLiteral("Kontingent"), QColor(200, 0, 0), Qt::SolidLine, 2);
    allowance->append(at(d.Von), qreal(d.Allowance));
    allowance->append(at(end), qreal(d.Allowance));

    QLineSeries *pace = line(chart, QStringLiteral("Gleichmäßiger Verbrauch"), QColor(120, 120, 120), Qt::DashLine, 2);
    pace->append(at(d.Von), 0);
    pace->append(at(end), qreal(std::max<qint64>(d.Allowance, 0)));

    const qreal top = qreal(std::max<qint64>({d.Allowance, running, 10})) * 1.1;
    const qreal topPerDay = qreal(std::max<qint64>(mostInADay, 10)) * 1.25;

    QLineSeries *today = nullptr;
    if (d.Today.isValid() && d.Today >= d.Von && d.Today <= d.Bis) {
        today = line(chart, QStringLiteral("Heute"), QColor(0, 150, 0), Qt::DotLine, 2);
        today->append(at(d.Today, 0.5), 0);
        today->append(at(d.Today, 0.5), top);
    }

    chart->addSeries(perDay);
    chart->addSeries(sum);
    chart->addSeries(allowance);
    chart->addSeries(pace);
    if (today)
        chart->addSeries(today);

    auto *x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("dd.MM."));
    x->setRange(d.Von.startOfDay(), end.startOfDay());
    x->setTickCount(int(std::clamp<qint64>(days + 1, 2, 8)));
    auto *y = new QValueAxis(chart);
    y->setTitleText(QStringLiteral("Minuten"));
    y->setLabelFormat(QStringLiteral("%d"));
    y->setRange(0, top);
    y->applyNiceNumbers();
    auto *yDay = new QValueAxis(chart);
    yDay->setTitleText(QStringLiteral("Minuten pro Tag"));
    yDay->setLabelFormat(QStringLiteral("%d"));
    yDay->setRange(0, topPerDay);
    yDay->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(yDay, Qt::AlignRight);

    if (today)
        today->replace(1, today->at(1).x(), y->max());

    perDay->attachAxis(x);
    perDay->attachAxis(yDay);
    for (QLineSeries *s : {sum, allowance, pace, today}) {
        if (!s)
            continue;
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

QDialog *qf_MakeVerlauf(const VerlaufData &data, QWidget *owner)
{
    return new frmVerlauf(data, owner);
}
