#pragma once

// How the list's cells are painted.

#include <QPalette>
#include <QStyledItemDelegate>

namespace listdetail {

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
    // A cell too narrow for its text shows the text whole in its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The colour a cell of the stored colour is drawn in, on the palette's
    // base or, selected, on its highlight. The stored colours keep what they
    // mean, drawn in the desktop's colours: black, a counted call, in the
    // palette's text colour (black or white where that reads better against
    // the background); light grey, an ignored call, as far from that text
    // towards the background as light grey lies between black and white, so
    // that on a white list it is that grey; any other colour as it is.
    static QColor DrawnColour(const QColor &stored, const QPalette &palette, QPalette::ColorGroup group,
                              bool selected);

    // Tests: every cell through the style, to compare the pixels; and how many
    // cells were painted here since the last call.
    static void SetPlainPathForTesting(bool on);
    static int TakePlainPaintsForTesting();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace listdetail
