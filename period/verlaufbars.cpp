// The Verlauf dialog's bars pointed at with the mouse or chosen with the keys:
// the chosen one stands out, and its minutes and calls show below and in a tip.

#include "period/frmVerlauf.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

// Takes the place from the view's viewport through the scene into the chart, then into values on
// the axes of m_bars. The answer is an index into m_bins, or -1 when there are no bars or the
// place lies outside the plot area.
int frmVerlauf::BarAt(const QPoint &viewportPos) const
{
    if (m_bins.empty())
        return -1;
    const QPointF inChart = m_chart->mapFromScene(chtVerlauf->mapToScene(viewportPos));
    if (!m_chart->plotArea().contains(inChart))
        return -1;
    // The x value is already in days from Von, which is what BinAt expects. The y value is not
    // used, so pointing above a short bar still finds it.
    const QPointF value = m_chart->mapToValue(inChart, m_bars);
    return BinAt(m_bins, m_data.Von, value.x());
}

// The way back from BarAt: from a bar's index to a viewport place, used to put the tip when there
// is no mouse position. An index out of range gives a null point.
QPoint frmVerlauf::BarPosition(int bar) const
{
    if (bar < 0 || bar >= int(m_bins.size()))
        return {};
    const VerlaufBin &bin = m_bins[size_t(bar)];
    // Last + 1 because a day reaches to the start of the next: a bar for day 3 alone has its
    // middle at (3 + 4) / 2 = 3.5, a week of days 3 to 9 at (3 + 10) / 2 = 6.5.
    const qreal middle = (qreal(m_data.Von.daysTo(bin.First)) + qreal(m_data.Von.daysTo(bin.Last) + 1)) / 2;
    // Half way up the bar, or just above the base line for a day without calls.
    const qreal height = std::max(qreal(bin.Minutes) / 2, m_yBars->max() / 20);
    const QPointF top = m_chart->mapToPosition(QPointF(middle, height), m_bars);
    return chtVerlauf->mapFromScene(m_chart->mapToScene(top));
}

// Mouse, keys and focus all end here, so highlight, label and tip agree. An index out of range
// leaves the earlier choice standing.
void frmVerlauf::selectBar(int bar, const QPoint &globalTip)
{
    if (bar < 0 || bar >= int(m_bins.size()))
        return;
    m_selected = bar;
    const VerlaufBin &bin = m_bins[size_t(bar)];
    const qreal from = qreal(m_data.Von.daysTo(bin.First));
    const qreal to = qreal(m_data.Von.daysTo(bin.Last) + 1);
    // At least a hundredth of the bars' scale, so that a bar without minutes still shows when
    // chosen.
    const qreal top = std::max<qreal>(qreal(bin.Minutes), m_yBars->max() / 100);
    m_focus->upperSeries()->replace(QList<QPointF>{{from, 0}, {from, top}, {to, top}, {to, 0}});
    const QString text = BinText(bin);
    lblBalken->setText(text);
    QToolTip::showText(globalTip, text, chtVerlauf);
}

// Mouse events are taken from the viewport, keys and focus from the view itself, so the filter has
// to watch both objects.
bool frmVerlauf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chtVerlauf->viewport() && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const int bar = BarAt(move->position().toPoint());
        // Off the bars only the tip goes; m_selected and the highlight stay, and the keys carry on
        // from there.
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
        // A tenth of the bars, but at least one: 62 bars give steps of 6, 5 bars give 5 / 10 = 0
        // and so 1.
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
            // With nothing chosen (-1) the step counts from bar 0.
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
        // The key is used up here, so the view does not also scroll by it.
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
