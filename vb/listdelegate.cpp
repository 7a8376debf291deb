#include "listdelegate_p.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QTextLayout>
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
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style && qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}
} // namespace

int ListCellDelegate::TakePlainPaintsForTesting()
{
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
        if (c.unicode() < 0x20 || c.unicode() == 0x2028)
            return QStyledItemDelegate::paint(painter, option, index); // lines of their own
    }

    // The style's text rectangle and single-line layout.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(text, option.font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true); // the glyphs shaped for the layout are drawn, not shaped again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const int height = int(std::ceil(line.height()));
    if (line.naturalTextWidth() > textRect.width() || layout.lineCount() != 1 || height > textRect.height())
        return QStyledItemDelegate::paint(painter, option, index); // cut short with an ellipsis, or clipped

    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment & Qt::AlignVertical_Mask,
                                             QSize(textRect.width(), height), textRect);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QPalette::ColorGroup group = QPalette::Normal;
    if (!(option.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor colour = foreground.isValid() ? qvariant_cast<QBrush>(foreground).color()
                                               : option.palette.color(group, QPalette::Text);
    const QPen pen = painter->pen();
    painter->setPen(colour);
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->setPen(pen);
    g_plainPaints.fetch_add(1, std::memory_order_relaxed);
}
