// The ways a user selects rows of a list give the selection a plain table view
// gives, and a selection of many rows costs the list's header nothing per row.

#include "qftest.h"
#include "support/numberedrows.h"

#include "vb/listview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <map>
#include <memory>

namespace {

// More rows than the views of these tests can show at a height of 200 pixels, so a click on the
// last row has to scroll first. sameAsPlainView also takes an expected count of kRows to mean that
// everything is selected.
constexpr int kRows = 300;

// Three columns, which is why selectAllIsOneRun expects column 2 as the right edge. The caller
// owns the list.
std::unique_ptr<ListView> listOfRows(int rows)
{
    auto list = std::make_unique<ListView>();
    list->AddColumns({{QStringLiteral("a"), QStringLiteral("A"), 1000},
                      {QStringLiteral("b"), QStringLiteral("B"), 1000},
                      {QStringLiteral("c"), QStringLiteral("C"), 1000}});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QfTest::AddNumberedRows(*list, rows);
    return list;
}

// A plain table view over the list's rows, set up as the list is.
std::unique_ptr<QTableView> plainViewOf(ListView &list)
{
    auto plain = std::make_unique<QTableView>();
    // Both views share the model, but setModel gives the plain view a selection model of its own,
    // so walking one view leaves the other's selection alone.
    plain->setModel(list.model());
    plain->setSelectionBehavior(QAbstractItemView::SelectRows);
    plain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    plain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    plain->setTabKeyNavigation(false);
    plain->verticalHeader()->hide();
    // Equal row heights make the same click scroll to and hit the same row in both views.
    plain->verticalHeader()->setDefaultSectionSize(list.verticalHeader()->defaultSectionSize());
    // These header settings bear on the state flags the style is handed, which sameAsPlainView
    // compares bit by bit.
    plain->horizontalHeader()->setSectionsClickable(false);
    plain->horizontalHeader()->setHighlightSections(false);
    plain->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < list.model()->columnCount(); ++c)
        plain->setColumnWidth(c, list.columnWidth(c));
    return plain;
}

// Scrolls before it measures: the rectangle of a row that is scrolled out lies outside the
// viewport, where a click would miss.
QPoint rowPoint(QTableView &view, int row)
{
    view.scrollTo(view.model()->index(row, 0));
    return view.visualRect(view.model()->index(row, 0)).center();
}

void click(QTableView &view, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The viewport, not the view, receives the mouse events of a scroll area, and visualRect gives
    // viewport coordinates.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, rowPoint(view, row));
}

void key(QTableView &view, int k, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(&view, Qt::Key(k), mods);
}

enum class Path { SelectAll, SelectAllTwice, ClickAfterSelectAll, ShiftClickFar, ShiftCtrlEnd, CtrlClicks };

// Sends one user's gesture to a view. Both views get exactly the same events, so a difference
// afterwards comes from the views themselves.
void walk(QTableView &view, Path path)
{
    view.setFocus();
    switch (path) {
    case Path::SelectAll:
        key(view, Qt::Key_A, Qt::ControlModifier);
        break;
    case Path::SelectAllTwice:
        key(view, Qt::Key_A, Qt::ControlModifier);
        key(view, Qt::Key_A, Qt::ControlModifier);
        break;
    case Path::ClickAfterSelectAll:
        key(view, Qt::Key_A, Qt::ControlModifier);
        // A click without modifiers replaces the selection: of 300 rows only row 2 stays.
        click(view, 2);
        break;
    case Path::ShiftClickFar:
        click(view, 0);
        // Extends from the row clicked before: rows 0 to 299, so 300.
        click(view, kRows - 1, Qt::ShiftModifier);
        break;
    case Path::ShiftCtrlEnd:
        click(view, 0);
        key(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Path::CtrlClicks:
        // The selection goes {3}, {3, 7}, {7}, {7, 9}: Ctrl toggles the row it hits, and two rows
        // remain.
        click(view, 3);
        click(view, 7, Qt::ControlModifier);
        click(view, 3, Qt::ControlModifier);
        click(view, 9, Qt::ControlModifier);
        break;
    }
}

// Only rows selected across their whole width count. They are sorted because the selection model
// lists them in the order of its runs, which may differ between the views.
QList<int> selectedRows(const QTableView &view)
{
    QList<int> rows;
    for (const QModelIndex &i : view.selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What the style is told of each header section it draws.
class HeaderRecorder : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_Header) {
            if (const auto *h = qstyleoption_cast<const QStyleOptionHeader *>(option))
                drawn[h->section] = {h->selectedPosition, h->state};
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Keyed by section; mutable because drawControl is const.
    mutable std::map<int, std::pair<QStyleOptionHeader::SelectedPosition, QStyle::State>> drawn;
};

} // namespace

// Lets a Path be a column of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Path)

class tst_listselection : public QObject
{
    Q_OBJECT
private slots:
    void sameAsPlainView_data();
    void sameAsPlainView();
    void selectAllIsOneRun();
    void headerAsksNoRow();
};

void tst_listselection::sameAsPlainView_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<int>("expected"); // rows selected
    QTest::newRow("Ctrl+A") << Path::SelectAll << kRows;
    QTest::newRow("Ctrl+A twice") << Path::SelectAllTwice << kRows;
    QTest::newRow("click after Ctrl+A") << Path::ClickAfterSelectAll << 1;
    QTest::newRow("Shift+click far") << Path::ShiftClickFar << kRows;
    QTest::newRow("Shift+Ctrl+End") << Path::ShiftCtrlEnd << -1; // whatever Qt gives
    QTest::newRow("Ctrl+clicks") << Path::CtrlClicks << 2;
}

// The selection, the current row and what the header tells the style.
void tst_listselection::sameAsPlainView()
{
    QFETCH(Path, path);
    QFETCH(int, expected);
    std::unique_ptr<ListView> list = listOfRows(kRows);
    std::unique_ptr<QTableView> plain = plainViewOf(*list);
    HeaderRecorder listStyle, plainStyle;
    list->header()->setStyle(&listStyle);
    plain->horizontalHeader()->setStyle(&plainStyle);
    for (QTableView *v : {static_cast<QTableView *>(list.get()), plain.get()}) {
        v->resize(400, 200);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        walk(*v, path);
        // Paints the header at once, so the recorder holds the state after the walk and not that
        // of the first showing.
        v->horizontalHeader()->grab();
    }
    if (expected >= 0)
        QCOMPARE(selectedRows(*list).size(), expected);
    QCOMPARE(selectedRows(*list), selectedRows(*plain));
    QCOMPARE(list->currentIndex().row(), plain->currentIndex().row());
    QCOMPARE(list->selectionModel()->isColumnSelected(1), plain->selectionModel()->isColumnSelected(1));
    // Must come before the lookups below: operator[] would quietly add an empty entry for a
    // section that was never drawn.
    QCOMPARE(listStyle.drawn.size(), size_t(3));
    // With everything selected, column 1 has a selected neighbour on both sides.
    if (expected == kRows)
        QCOMPARE(int(listStyle.drawn[1].first), int(QStyleOptionHeader::NextAndPreviousAreSelected));
    for (const auto &[section, seen] : plainStyle.drawn) {
        QCOMPARE(int(listStyle.drawn[section].first), int(seen.first));
        QCOMPARE(int(listStyle.drawn[section].second), int(seen.second));
    }
    // setStyle takes no ownership, and the recorders, declared after the views, are destroyed
    // before them. The headers have to let go of them first.
    list->header()->setStyle(nullptr);
    plain->horizontalHeader()->setStyle(nullptr);
}

void tst_listselection::selectAllIsOneRun()
{
    std::unique_ptr<ListView> list = listOfRows(kRows);
    list->setFocus();
    QTest::keyClick(list.get(), Qt::Key_A, Qt::ControlModifier);
    const QItemSelection s = list->selectionModel()->selection();
    // One run of 300 rows by 3 columns, not one run per row or per cell.
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.first().top(), 0);
    QCOMPARE(s.first().bottom(), kRows - 1);
    QCOMPARE(s.first().left(), 0);
    QCOMPARE(s.first().right(), 2);
}

// Qt's header finds out whether a column is wholly selected by asking the
// model about each of its rows, at every paint: the list's header keeps no
// selection of its own to ask about, and works it out from the list's runs.
void tst_listselection::headerAsksNoRow()
{
    std::unique_ptr<ListView> list = listOfRows(kRows);
    list->selectAll();
    QCOMPARE(list->selectionModel()->selection().size(), 1);
    QHeaderView *header = list->header();
    QVERIFY(header->selectionModel());
    // The header has a selection model, but a separate one that stays empty, with every row
    // selected as well as with a single one.
    QVERIFY(header->selectionModel() != list->selectionModel());
    QVERIFY(!header->selectionModel()->hasSelection());
    list->clearSelection();
    list->selectRow(4);
    QVERIFY(!header->selectionModel()->hasSelection());
}

QF_TEST_MAIN(tst_listselection)
#include "tst_listselection.moc"
