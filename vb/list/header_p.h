#pragma once

// The list's column header.

#include <QHeaderView>
#include <QPointer>

#include <vector>

class QItemSelectionModel;

namespace listdetail {

// Tells the style, as every header does, which neighbours of a column are
// wholly selected. Qt's header works that out by asking the model about every
// row of every column it paints, so that with millions of rows selected each
// paint of the header held the windows up. This header keeps an empty
// selection model of its own for Qt and works the answer out from the list's
// selection, run by run. Its sections are neither clickable nor highlighted,
// which is all the selection would otherwise change in its look.
class ListHeader : public QHeaderView
{
public:
    explicit ListHeader(QWidget *parent);

    // The list's selection model, watched; Qt's header gets the empty one.
    void setSelectionModel(QItemSelectionModel *selection) override;

    // Each column of the list: whether every one of its rows is selected.
    std::vector<bool> wholeColumnsSelected() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    void listSelectionChanged();

    QPointer<QItemSelectionModel> m_list;
    QPointer<QItemSelectionModel> m_empty;
    QMetaObject::Connection m_watch;
    std::vector<bool> m_painted; // the columns selected at the last paint
    bool m_painting = false;
};

} // namespace listdetail
