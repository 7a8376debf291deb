/*
 * Lays out entries in rows that wrap at the width given, and fills that layout with a small drawn
 * sample and a name for each series in the chart. One routine, arrange, both measures and places,
 * so the height reported for a width matches the rows later set. The legend is emptied and built
 * again from the series on each call, so these must be set up before it runs.
 */
#include "period/verlauflegend.h"

#include "period/frmVerlauf.h"
#include "vb/twips.h"

#include <QAreaSeries>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>
#include <QScatterSeries>

#include <algorithm>
#include <functional>

VerlaufLegendLayout::VerlaufLegendLayout(QWidget *parent)
    : QLayout(parent)
{
    // arrange() works on the bare rectangle and takes no account of margins, so they have to be
    // zero.
    setContentsMargins(0, 0, 0, 0);
}

VerlaufLegendLayout::~VerlaufLegendLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop. Only the layout items are
    // deleted here; their widgets belong to the parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void VerlaufLegendLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize VerlaufLegendLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        // The hint is everything on one line, with a gap counted after the last entry too.
        width += item->sizeHint().width() + gap();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize VerlaufLegendLayout::minimumSize() const
{
    // Widest and tallest single entry: the layout may shrink until one entry fills a row.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int VerlaufLegendLayout::gap() const
{
    return Twips(240);
}

int VerlaufLegendLayout::arrange(const QRect &rect, bool place) const
{
    int x = rect.x();
    int y = rect.y();
    int line = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        // The first test keeps an entry wider than the row at the row's start instead of wrapping
        // forever downwards. QRect::right() is x + width - 1, hence the + 1: in a row 100 wide
        // from 0, an entry may end at exactly 100.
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

void frmVerlauf::buildLegend()
{
    QLayout *flow = fraLegende->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget goes first, while the item
        // still knows it.
        delete item->widget();
        delete item;
    }
    // Checked after the emptying, so that a period without days shows no stale entries.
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
            // The inner block ends the painter before the pixmap is handed to the label.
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
            // For a height of 20 the icon is 40 wide and the box 20 by 15, starting at (10, 4).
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
    // The series tested for null are optional; the others are used unchecked once there are days.
    if (m_today)
        add(m_today->name(), stroke(m_today));
    if (m_projection)
        add(m_projection->name(), stroke(m_projection));
}
