#pragma once

// Part of the list's private implementation: how its cells are painted.

#include <QStyledItemDelegate>

// Paints a plain cell (text in its colour, not selected, not current, not under
// the mouse) of the Fusion style itself, with the same pixels the style gives
// it: the text laid out once where the style lays it out three times, which is
// most of the time a full list window takes to paint. Every other cell, and
// every cell of any other style, the style paints as always.
class ListCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Tests: every cell through the style, to compare the pixels; and how many
    // cells were painted here since the last call.
    static void SetPlainPathForTesting(bool on);
    static int TakePlainPaintsForTesting();
};
