/*
 * Works out which columns are wholly selected and tells the style so for each section's
 * neighbours. The list's selection is watched through m_list, while the base class gets an empty
 * selection model. A paint computes the answer once into m_painted; initStyleOptionForIndex reads
 * it for each section, and listSelectionChanged compares against it to decide whether to repaint.
 */
#include "header_p.h"

#include <QItemSelectionModel>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>

namespace listdetail {

ListHeader::ListHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void ListHeader::setSelectionModel(QItemSelectionModel *selection)
{
    // The old connection goes first, also when selection is null; wholeColumnsSelected then
    // returns an empty vector.
    disconnect(m_watch);
    m_list = selection;
    if (!selection)
        return;
    m_watch = connect(selection, &QItemSelectionModel::selectionChanged, this, &ListHeader::listSelectionChanged);
    // The empty model must belong to the same item model as the view, or Qt refuses it. It is kept
    // as long as that holds.
    if (!m_empty || m_empty->model() != selection->model()) {
        delete m_empty;
        m_empty = new QItemSelectionModel(selection->model(), this);
    }
    QHeaderView::setSelectionModel(m_empty);
}

// A column is selected when the runs of the selection that cover it leave
// none of its rows out.
std::vector<bool> ListHeader::wholeColumnsSelected() const
{
    const QAbstractItemModel *model = m_list ? m_list->model() : nullptr;
    if (!model)
        return {};
    const int columns = model->columnCount();
    const int rows = model->rowCount();
    std::vector<bool> whole(size_t(std::max(columns, 0)), false);
    // A list without rows has no whole columns, though none of their rows is left out.
    if (rows <= 0 || columns <= 0)
        return whole;
    const QItemSelection selection = m_list->selection();
    std::vector<std::pair<int, int>> runs;
    runs.reserve(size_t(selection.size()));
    for (int column = 0; column < columns; ++column) {
        runs.clear();
        for (const QItemSelectionRange &range : selection) {
            if (range.isValid() && !range.parent().isValid() && range.left() <= column && range.right() >= column)
                runs.emplace_back(range.top(), range.bottom());
        }
        // Sorted by first row, the runs can be swept once. With 10 rows, runs 0-3, 2-6 and 7-9
        // move next to 4, 7 and 10: whole. Runs 0-3 and 5-9 stop at 4, as row 4 is missing.
        std::sort(runs.begin(), runs.end());
        int next = 0; // the first row not yet covered
        for (const auto &[top, bottom] : runs) {
            if (top > next)
                break;
            next = std::max(next, bottom + 1);
        }
        whole[size_t(column)] = next >= rows;
    }
    return whole;
}

void ListHeader::listSelectionChanged()
{
    // The header shows the selection only in which columns are whole.
    if (wholeColumnsSelected() != m_painted)
        viewport()->update();
}

void ListHeader::paintEvent(QPaintEvent *event)
{
    // Must come before the base class paints, which asks for the sections' options. Outside a
    // paint m_painted may be out of date, so m_painting tells when it can be used.
    m_painted = wholeColumnsSelected();
    m_painting = true;
    QHeaderView::paintEvent(event);
    m_painting = false;
}

void ListHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const std::vector<bool> whole = m_painting ? m_painted : wholeColumnsSelected();
    // Neighbours are taken by visual position, since sections can be moved. Beyond either end
    // logicalIndex gives -1, which counts as not selected.
    const auto selected = [&](int visual) {
        const int column = this->logicalIndex(visual);
        return column >= 0 && size_t(column) < whole.size() && whole[size_t(column)];
    };
    const int visual = visualIndex(logicalIndex);
    const bool previous = selected(visual - 1);
    const bool next = selected(visual + 1);
    if (previous && next)
        option->selectedPosition = QStyleOptionHeader::NextAndPreviousAreSelected;
    else if (previous)
        option->selectedPosition = QStyleOptionHeader::PreviousIsSelected;
    else if (next)
        option->selectedPosition = QStyleOptionHeader::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionHeader::NotAdjacent;
}

} // namespace listdetail
