/*
 * Draws the cells of a list, either by a short path of its own or through the style. Both paths
 * get the text colour from DrawnColour: paint calls it directly for a plain cell, while for other
 * cells initStyleOption writes its results into the option's palette, so a cell keeps its colour
 * whichever path draws it. helpEvent measures the text against the room left by the same margin
 * that paint uses. The switch and the counter at the top are shared by the whole process, hence
 * atomic.
 */
#include "delegate_p.h"

#include "vb/text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> g_plainPath{true};
std::atomic<int> g_plainPaints{0};

// Qt's own Fusion style, alone or under a proxy that tunes its hints (the
// program's own keeps the order of the message boxes' buttons).
bool isFusion(const QStyle *style)
{
    // One layer of proxy is taken off. A proxy around another proxy does not match below, and its
    // cells go through the style.
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style && qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}
// Relative luminance and contrast ratio as the web's accessibility guidelines
// define them.
double luminance(const QColor &c)
{
    // Undoes the sRGB transfer curve, as the weights below hold for linear light only.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps a black background from dividing by zero. The result runs from 1 for equal
    // colours to 21 for black on white (1.05 / 0.05), whichever colour comes first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Part 0 gives from and part 1 gives to; alpha is not carried over.
QColor blend(const QColor &from, const QColor &to, double part)
{
    auto mix = [part](int a, int b) { return int(std::lround(a + (b - a) * part)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

QPalette::ColorGroup groupOf(const QStyleOptionViewItem &option)
{
    // Disabled is tested before inactive, so a disabled cell has the disabled colours even in an
    // active window.
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    if (!(option.state & QStyle::State_Active))
        return QPalette::Inactive;
    return QPalette::Normal;
}

QColor storedColour(const QModelIndex &index)
{
    // A cell without a colour counts as black, which DrawnColour turns into the palette's text
    // colour.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    return foreground.isValid() ? qvariant_cast<QBrush>(foreground).color() : QBColor(0);
}

// The text's room in a cell, as the style lays it out.
int textRoom(const QStyleOptionViewItem &option, const QStyle *style)
{
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.width() - 2 * margin;
}

} // namespace

namespace listdetail {

QColor ListCellDelegate::DrawnColour(const QColor &stored, const QPalette &palette, QPalette::ColorGroup group,
                                     bool selected)
{
    const QColor back = palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    QColor text = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // Mid grey (128) has a luminance of about 0.216, so black reaches a contrast of about 5.3 on
    // it and white about 3.9: black is taken. The better of the two is at least the square root of
    // 21, about 4.58, on any background, so the replacement always passes the 4.5 asked for here.
    if (contrast(text, back) < 4.5)
        text = contrast(Qt::black, back) >= contrast(Qt::white, back) ? QColor(Qt::black) : QColor(Qt::white);
    if (stored == QBColor(0))
        return text;
    // Blends from the text colour as corrected above. Black text on white gives 0 + 255 * 192 /
    // 255 = 192 in each channel.
    if (stored == QBColor(7))
        return blend(text, back, 192.0 / 255.0);
    return stored;
}

void ListCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Copied before the base class runs, because that puts the model's foreground into the
    // option's palette as the text colour. DrawnColour needs the palette's own text colour, and
    // the loop below overwrites the option's.
    const QPalette palette = option->palette;
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor stored = storedColour(index);
    // The style picks the group itself when it paints, so all three are filled in.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option->palette.setColor(group, QPalette::Text, DrawnColour(stored, palette, group, false));
        option->palette.setColor(group, QPalette::HighlightedText, DrawnColour(stored, palette, group, true));
    }
}

bool ListCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event && view && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QStyle *style = view->style();
        // Text that fits is left to the base class, which shows the model's own tooltip, if there
        // is one. Otherwise that tooltip follows the whole text on a line of its own.
        if (!text.isEmpty() && QFontMetrics(option.font).horizontalAdvance(text) > textRoom(option, style)) {
            const QString more = index.data(Qt::ToolTipRole).toString();
            QToolTip::showText(event->globalPos(), more.isEmpty() ? text : text + QLatin1Char('\n') + more, view,
                               option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

int ListCellDelegate::TakePlainPaintsForTesting()
{
    // Reads and clears in one step, so that no paint is lost between the two.
    return g_plainPaints.exchange(0);
}

void ListCellDelegate::SetPlainPathForTesting(bool on)
{
    g_plainPath = on;
}

void ListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    constexpr QStyle::State special = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver
                                      | QStyle::State_Editing;
    // Each condition names something the short path does not draw or lay out: a highlight, focus
    // frame or editor, right-to-left text, view features such as wrapping or alternate rows, a
    // background. Without a widget there is no style to ask, so that case goes to the base class
    // too.
    if (!g_plainPath || !style || !isFusion(style) || (option.state & special)
        || option.direction != Qt::LeftToRight || option.features != QStyleOptionViewItem::None
        || option.backgroundBrush.style() != Qt::NoBrush) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The list's model gives a cell its text and its colour, nothing else (no
    // font, alignment, check box, picture or background of its own).
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return; // the style draws nothing for an empty plain cell either
    for (QChar c : text) {
        // Tabs and line feeds lie below 0x20, and 0x2028 is Unicode's line separator. Nothing has
        // been drawn yet, so the base class can still paint the whole cell.
        if (c.unicode() < 0x20 || c.unicode() == 0x2028)
            return QStyledItemDelegate::paint(painter, option, index); // lines of their own
    }

    // The style's text rectangle and single-line layout.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    // Breaks only at explicit line breaks, so text too wide stays on one line and shows up in the
    // width test below.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(text, option.font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true); // the glyphs shaped for the layout are drawn, not shaped again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line gets the full width of the cell's text room, which is what lets the layout align
    // the text horizontally.
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const int height = int(std::ceil(line.height()));
    if (line.naturalTextWidth() > textRect.width() || layout.lineCount() != 1 || height > textRect.height())
        return QStyledItemDelegate::paint(painter, option, index); // cut short with an ellipsis, or clipped

    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment & Qt::AlignVertical_Mask,
                                             QSize(textRect.width(), height), textRect);
    // The option has not been through initStyleOption on this path, so its palette still holds the
    // view's own text colour. Selected cells were turned away above, hence false.
    const QColor colour = DrawnColour(storedColour(index), option.palette, groupOf(option), false);
    // The painter goes on to other cells, so the one thing changed on it, the pen, is put back
    // after drawing.
    const QPen pen = painter->pen();
    painter->setPen(colour);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->setPen(pen);
    // Only the total matters and no other data depends on it, so relaxed order is enough.
    g_plainPaints.fetch_add(1, std::memory_order_relaxed);
}

} // namespace listdetail
