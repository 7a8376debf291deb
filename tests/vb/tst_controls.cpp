/*
 * Exercises a list, a progress bar, a date picker, a message box, a file dialog, modal display, a
 * check box and an option button, through their own methods and through the input a user or an
 * assistive technology would send. Where a test has a table, its _data slot fills it, QtTest runs
 * the test once for each row, and QFETCH reads the cells. Calls that show a modal window do not
 * return until it is gone, so a test first registers what shall happen with whenModalShows or a
 * responder and makes the blocking call afterwards. Responders outlive the test that set them,
 * which is why cleanup() clears them. Refused calls are recognised by the VbError that fails()
 * catches.
 */
#include "qftest.h"
#include "support/whenmodal.h"

#include "vb/checkbox.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/optionbutton.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using QfTest::whenModalShows;

// The seven columns of the period window's list.
void addColumns(ListView &list)
{
    // The width is not in pixels: listView_noSortingNoHeaderClicks shows 1500 becoming 100 pixels
    // and 750 becoming 50, that is 15 units to a pixel. Keys and titles count from 0 here, "col0"
    // to "col6", as the cell numbers in ForeColor and SubItem do.
    for (int c = 0; c < 7; ++c)
        list.AddColumn(QStringLiteral("col%1").arg(c), QStringLiteral("Spalte %1").arg(c), 1000);
}

// Counts the paints of the widget it watches.
struct PaintCount : QObject
{
    int paints = 0;
    // Must be installed on a view's viewport, because item views receive their paint events there
    // and not on the view itself. It returns false so that the event goes on to the widget;
    // returning true would swallow the paint.
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// List rows count from 1 to Count(), while the rows of model() count from 0. Tests that use both
// have to shift by one, so list row i is model row i - 1.
QStringList keysOf(const ListView &list)
{
    QStringList keys;
    for (int i = 1; i <= list.Count(); ++i)
        keys << list.Key(i);
    return keys;
}

// Text(i) is the first cell of row i, the one SubItem calls column 0.
QStringList textsOf(const ListView &list)
{
    QStringList texts;
    for (int i = 1; i <= list.Count(); ++i)
        texts << list.Text(i);
    return texts;
}

// What an assistive technology does to check boxes and option buttons: their
// one action, "toggle".
void accessibleToggle(QWidget *w)
{
    // QVERIFY in a helper returns from the helper alone. The test is still marked as failed, but
    // its body goes on after the call, so nothing there may rely on the toggle having happened.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a && a->actionInterface());
    QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Runs f once and tells whether it ended in a VbError. Another kind of exception is not caught and
// leaves the helper. When f succeeds its effect stays: a fails() around list.Add leaves the row in
// the list if the key was free, which listBatch_keyRuns makes use of.
template<typename F>
bool fails(F f)
{
    try {
        f();
    } catch (const VbError &) {
        return true;
    }
    return false;
}

} // namespace

// QtTest finds the private slots through the meta-object and pairs a test with its table by name
// alone: listAdd takes its rows from listAdd_data. Renaming one without the other leaves the test
// with no table, and QFETCH then finds nothing.
class tst_controls : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void listAdd_data();
    void listAdd();
    void listAdd_badIndexOrDuplicateKey_fails();
    void listColours_data();
    void listColours();
    void listBatch_data();
    void listBatch();
    void listBatch_duplicateKey_leavesListUnchanged();
    void listBatch_viewKeepsItsPlace_data();
    void listBatch_viewKeepsItsPlace();
    void listBatch_paintedOnce_data();
    void listBatch_paintedOnce();
    void listView_newListPaintedOnce();
    void listBatch_keyRuns_data();
    void listBatch_keyRuns();
    void listBatch_decodesWindows1252();
    void listBatch_cellsFarApart();
    void listBatch_wholeRows_data();
    void listBatch_wholeRows();
    void listBatch_manyRowsMixedWithAdds_keepsOrder();
    void listBatch_roomReserved_data();
    void listBatch_roomReserved();
    void listView_closingALargeList_keepsWhatOthersHold();
    void listView_announcedRows_data();
    void listView_announcedRows();
    void listBatch_copiedFromTheirLine_data();
    void listBatch_copiedFromTheirLine();
    void listView_noSortingNoHeaderClicks();
    void listView_ownCellPainting_samePixels();

    void progressBar_data();
    void progressBar();
    void progressBar_maxEqualsMin_showsEmptyBar();
    void progressBar_rangeChange_keepsValue();

    void datePicker_refusals();
    void datePicker_minDateMovesValue();
    void datePicker_changeOnlyFromUser();

    void msgBox_data();
    void msgBox();

    void fileDialog_filter();
    void fileDialog_choosesLowerCaseFile();
    void fileDialog_typedNameFindsFile_data();
    void fileDialog_typedNameFindsFile();
    void fileDialog_cancel_leavesFileNameEmpty();
    void fileDialog_speaksGerman();
    void fileDialog_goesAfterUse_data();
    void fileDialog_goesAfterUse();
    void fileDialog_opensInTheLastFolder();

    void showModal_returnsOnHide_data();
    void showModal_returnsOnHide();
    void showModal_responderInsteadOfWaiting();

    void checkBoxClick_data();
    void checkBoxClick();
    void optionButtonClick_data();
    void optionButtonClick();
};

// QtTest calls this slot after each test and after each row of a table, also when a check has
// failed and left the test early. Without it a responder set by a failed test, which may refer to
// that test's local variables, would still answer the next one.
void tst_controls::cleanup()
{
    SetMsgBoxResponder({});
    SetModalResponder({});
    CommonDialog::SetResponder({});
}

// --- List -------------------------------------------------------------------------

void tst_controls::listAdd_data()
{
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QString>("order");
    // Row n is added with key "kn" and text "n" at the given position.
    QTest::newRow("appended") << QList<int>{1, 2, 3} << "1 2 3";
    // An insert pushes the row at its position and those after it down by one, so adding at 1
    // three times gives 1, then 2 1, then 3 2 1.
    QTest::newRow("each at the top") << QList<int>{1, 1, 1} << "3 2 1";
    // Step by step: 1, then 1 2, then row 3 at position 2 gives 1 3 2, and row 4 at position 3
    // gives 1 3 4 2.
    QTest::newRow("into the middle") << QList<int>{1, 2, 2, 3} << "1 3 4 2";
    // After 1 2 the third row goes to the top, giving 3 1 2. The next two follow it at positions 2
    // and 3: 3 4 1 2, then 3 4 5 1 2. A list that took "position n for the n-th row" for appending
    // would fail here.
    QTest::newRow("n-th at n ahead of earlier rows") << QList<int>{1, 2, 1, 2, 3} << "3 4 5 1 2";
}

void tst_controls::listAdd()
{
    QFETCH(QList<int>, positions);
    QFETCH(QString, order);
    ListView list;
    addColumns(list);
    for (int n = 1; n <= positions.size(); ++n)
        list.Add(positions[n - 1], QStringLiteral("k%1").arg(n), QString::number(n));
    QCOMPARE(list.Count(), positions.size());
    QCOMPARE(textsOf(list).join(' '), order);
    // Key and text were given the same number, so a key that stayed behind while its row moved
    // shows up as a mismatch.
    for (int i = 1; i <= list.Count(); ++i)
        QCOMPARE(list.Key(i), QStringLiteral("k") + list.Text(i));
    // The view sees the same rows.
    QCOMPARE(list.model()->rowCount(), positions.size());
    // Model row 0 is list row 1, so it has to show the first word of the expected order.
    QCOMPARE(list.model()->index(0, 0).data().toString(), order.section(' ', 0, 0));
}

void tst_controls::listAdd_badIndexOrDuplicateKey_fails()
{
    ListView list;
    list.Add(1, QStringLiteral("qf7"), QStringLiteral("a"));
    list.Add(2, QStringLiteral("x"), QStringLiteral("b"));
    // The key is refused wherever the row would go. The two checks of a taken key use the valid
    // positions 1 and 3, so the key alone is the reason for the failure.
    QVERIFY(fails([&] { list.Add(1, QStringLiteral("qf7"), QStringLiteral("c")); }));
    QVERIFY(fails([&] { list.Add(3, QStringLiteral("x"), QStringLiteral("c")); }));
    // Add takes positions from 1 to Count() + 1. With two rows, 3 would append, while 0 and 4 lie
    // just outside on either side.
    QVERIFY(fails([&] { list.Add(0, QStringLiteral("y"), QStringLiteral("c")); }));
    QVERIFY(fails([&] { list.Add(4, QStringLiteral("y"), QStringLiteral("c")); }));
    // Reading needs an existing row, so 3 fails here although Add would take it. Cells run from 0
    // to 6, which rules out 7, and SetSubItem refuses cell 0, the row's own text.
    QVERIFY(fails([&] { list.SubItem(3, 1); }));
    QVERIFY(fails([&] { list.SubItem(1, 7); }));
    QVERIFY(fails([&] { list.SetSubItem(1, 0, QString()); }));
    // None of the refused calls may have left a row behind or changed one.
    QCOMPARE(textsOf(list), QStringList({"a", "b"}));
    // A key that differs only in its form is another key.
    list.Add(3, QStringLiteral("qf07"), QStringLiteral("c"));
    list.Add(4, QStringLiteral("QF7"), QStringLiteral("d"));
    QCOMPARE(keysOf(list), QStringList({"qf7", "x", "qf07", "QF7"}));

    // A batch key clashes with the same key added singly, and the other way round.
    QByteArray buffer("line");
    // A batch takes a number as key, and the list shows it as "qf" followed by that number. The
    // batch key 7 is therefore the same key as the text "qf7" added above, whichever way either of
    // them came in.
    ListBatch batch(buffer);
    batch.Add(7, QByteArrayView(buffer));
    QVERIFY(fails([&] { list.AddBatch(1, batch); }));
    ListBatch other(buffer);
    other.Add(8, QByteArrayView(buffer));
    list.AddBatch(1, other);
    QVERIFY(fails([&] { list.Add(1, QStringLiteral("qf8"), QString()); }));
    // Four rows added singly and one from the accepted batch. The refused batch and the refused
    // Add count for nothing.
    QCOMPARE(list.Count(), 5);
}

void tst_controls::listColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("palette grey") << QBColor(7);
    QTest::newRow("palette light red") << QBColor(12);
    QTest::newRow("any rgb") << QColor(1, 2, 3);
    // QColor's == compares the colour model as well as the components, so this row passes only if
    // the list hands the colour back as HSV and not converted to RGB.
    QTest::newRow("hsv") << QColor::fromHsv(200, 30, 40);
    QTest::newRow("with alpha") << QColor(10, 20, 30, 40);
}

void tst_controls::listColours()
{
    QFETCH(QColor, colour);
    ListView list;
    addColumns(list);
    list.Add(1, QStringLiteral("a"), QStringLiteral("a"));
    list.Add(2, QStringLiteral("b"), QStringLiteral("b"));
    // A cell that was never given a colour reads as QBColor(0).
    for (int j = 0; j <= 6; ++j)
        QCOMPARE(list.ForeColor(1, j), QBColor(0));
    list.SetForeColor(2, 0, colour);
    list.SetForeColor(2, 4, colour);
    // A colour in the other row, at another cell, shows whether colours stay with their own row
    // and cell instead of reaching the neighbours.
    list.SetForeColor(1, 6, QBColor(12));
    QCOMPARE(list.ForeColor(2, 0), colour);
    QCOMPARE(list.ForeColor(2, 0).rgba64(), colour.rgba64()); // every channel, exactly
    QCOMPARE(list.ForeColor(2, 4), colour);
    QCOMPARE(list.ForeColor(2, 3), QBColor(0));
    QCOMPARE(list.ForeColor(1, 6), QBColor(12));
    QCOMPARE(list.ForeColor(1, 0), QBColor(0));
    QCOMPARE(list.model()->index(1, 4).data(Qt::ForegroundRole).value<QColor>(), colour);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 0; j <= 6; ++j) {
            // IsForeColor has to give the same answer as fetching the colour and comparing it,
            // also for cells that never had one set: those count as QBColor(0).
            QCOMPARE(list.IsForeColor(i, j, colour), list.ForeColor(i, j) == colour);
            QCOMPARE(list.IsForeColor(i, j, QBColor(0)), list.ForeColor(i, j) == QBColor(0));
        }
    }
    QVERIFY(list.IsForeColor(2, 4, colour));
    QVERIFY(!list.IsForeColor(2, 3, colour));
    QVERIFY(fails([&] { list.IsForeColor(3, 0, colour); }));
    QVERIFY(fails([&] { list.IsForeColor(1, 7, colour); }));

    // The same through a batch.
    QByteArray buffer("xyz");
    ListBatch batch(buffer);
    batch.Add(1, QByteArrayView(buffer));
    batch.SetForeColor(1, 5, colour);
    batch.SetForeColor(1, 0, QBColor(7));
    // The batch row goes in at position 2, so the coloured row that was second becomes the third.
    // Its colour has to move with it, which the check of ForeColor(3, 4) below proves.
    list.AddBatch(2, batch);
    QCOMPARE(list.ForeColor(2, 5), colour);
    QCOMPARE(list.ForeColor(2, 0), QBColor(7));
    QCOMPARE(list.ForeColor(2, 1), QBColor(0));
    QCOMPARE(list.ForeColor(3, 4), colour);
    QVERIFY(fails([&] { list.ForeColor(1, 7); }));
    // The list has three rows by now, so row 4 is the first one out of range.
    QVERIFY(fails([&] { list.SetForeColor(4, 0, colour); }));
}

void tst_controls::listBatch_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("order");
    // Rows "a b c" exist; the batch "1 2" goes in at the given position.
    QTest::newRow("ahead of all") << 1 << "1 2 a b c";
    QTest::newRow("between") << 2 << "a 1 2 b c";
    QTest::newRow("at the end") << 4 << "a b c 1 2";
}

void tst_controls::listBatch()
{
    QFETCH(int, at);
    QFETCH(QString, order);
    ListView list;
    addColumns(list);
    for (const char *t : {"a", "b", "c"})
        list.Add(list.Count() + 1, QString::fromLatin1(t), QString::fromLatin1(t));
    // Offsets used below: the first line has its number at 0 and "Dauer1" at 2 to 7, then CR and
    // LF at 8 and 9. The second line starts at 10, with "Dauer2" at 12 to 17.
    const QByteArray buffer("1 Dauer1\r\n2 Dauer2\r\n");
    ListBatch batch(buffer);
    // Add returns the row's number within the batch, counted from 1. This is the number SetSubItem
    // and SetForeColor of the batch expect; it is not the position the row will have in the list.
    QCOMPARE(batch.Add(10, QByteArrayView(buffer).sliced(0, 1)), 1);
    batch.SetSubItem(1, 5, QByteArrayView(buffer).sliced(2, 6));
    QCOMPARE(batch.Add(11, QByteArrayView(buffer).sliced(10, 1)), 2);
    batch.SetSubItem(2, 5, QByteArrayView(buffer).sliced(12, 6));
    QCOMPARE(batch.Count(), 2);
    // A cell must be a view into the very buffer the batch was built on. A view of other memory is
    // refused, and so is a row the batch does not have, here the third of two.
    QVERIFY(fails([&] { batch.SetSubItem(1, 5, QByteArrayView("elsewhere")); }));
    QVERIFY(fails([&] { batch.SetSubItem(3, 1, QByteArrayView(buffer).sliced(0, 1)); }));

    list.AddBatch(at, batch);
    QCOMPARE(list.Count(), 5);
    QCOMPARE(textsOf(list).join(' '), order);
    // Finds the list row of the batch's first row. For the order "a 1 2 b c" the index is 1, so
    // first is 2, the same as the position given to AddBatch.
    const int first = order.split(' ').indexOf("1") + 1;
    QCOMPARE(list.Key(first), QStringLiteral("qf10"));
    QCOMPARE(list.Key(first + 1), QStringLiteral("qf11"));
    QCOMPARE(list.SubItem(first, 5), QStringLiteral("Dauer1"));
    QCOMPARE(list.SubItemBytes(first + 1, 5), QByteArray("Dauer2"));
    QCOMPARE(list.SubItem(first, 3), QString());
    QCOMPARE(list.model()->index(first - 1, 5).data().toString(), QStringLiteral("Dauer1"));
    // A cell set as text replaces the bytes; the others stay.
    list.SetSubItem(first, 3, QStringLiteral("12:00"));
    QCOMPARE(list.SubItem(first, 3), QStringLiteral("12:00"));
    QCOMPARE(list.SubItem(first, 5), QStringLiteral("Dauer1"));
    // SubItemBytes also works for a cell that was set as text: the text comes back encoded as
    // bytes.
    QCOMPARE(list.SubItemBytes(first, 3), QByteArray("12:00"));
}

void tst_controls::listBatch_duplicateKey_leavesListUnchanged()
{
    ListView list;
    list.Add(1, QStringLiteral("qf5"), QStringLiteral("old"));
    const QByteArray buffer("abc");
    // In the first set 5 meets the list's own "qf5" after 1 and 2 were accepted, with 3 still to
    // come. In the second set the batch clashes with itself. Both must end with the list as it
    // was, not with the rows up to the clash.
    for (const QList<qint64> &keys : {QList<qint64>{1, 2, 5, 3}, QList<qint64>{1, 2, 2}}) {
        ListBatch batch(buffer);
        for (qint64 k : keys)
            batch.Add(k, QByteArrayView(buffer).sliced(0, 1));
        QVERIFY(fails([&] { list.AddBatch(1, batch); }));
        QCOMPARE(keysOf(list), QStringList({"qf5"}));
    }
    // The keys of a refused batch are free again.
    ListBatch batch(buffer);
    batch.Add(1, QByteArrayView(buffer).sliced(0, 1));
    batch.Add(2, QByteArrayView(buffer).sliced(1, 1));
    // Negative numbers are valid keys too and keep their sign in the text form, "qf-3".
    batch.Add(-3, QByteArrayView(buffer).sliced(2, 1));
    list.AddBatch(1, batch);
    QCOMPARE(keysOf(list), QStringList({"qf1", "qf2", "qf-3", "qf5"}));
    QCOMPARE(textsOf(list), QStringList({"a", "b", "c", "old"}));
    // Keys that came in by a batch are known to single adds as well, the negative one included.
    QVERIFY(fails([&] { list.Add(1, QStringLiteral("qf-3"), QString()); }));
    QVERIFY(fails([&] { list.Add(1, QStringLiteral("qf2"), QString()); }));
}

// A batch comes into a list as a new set of rows (into an empty list, or as
// many rows as the list has or more) or as inserted rows: the view, its row
// header and its columns see both alike, the current row and the selection
// move with their rows, and the view stays where it was scrolled to.
void tst_controls::listBatch_viewKeepsItsPlace_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("asNewSet");
    QTest::addColumn<bool>("runSelected"); // rows 151 to 290 selected besides the current one
    QTest::newRow("into an empty list") << 0 << 3 << 1 << true << false;
    // Position 1 with as many rows as the list has is the smallest batch that counts as a new set:
    // 300 against 300 expects a model reset, while 40 against 300 expects an insert.
    QTest::newRow("as many ahead") << 300 << 300 << 1 << true << false;
    QTest::newRow("more, between") << 300 << 500 << 101 << true << false;
    QTest::newRow("fewer ahead") << 300 << 40 << 1 << false << false;
    QTest::newRow("fewer after the current row") << 300 << 40 << 250 << false << false;
    // Position 181 lies inside the selected rows 151 to 290, so the selection has to come apart
    // around the new rows without taking them in.
    QTest::newRow("as many, into a selected run") << 300 << 300 << 181 << true << true;
    QTest::newRow("fewer, into a selected run") << 300 << 40 << 181 << false << true;
}

void tst_controls::listBatch_viewKeepsItsPlace()
{
    QFETCH(int, before);
    QFETCH(int, rows);
    QFETCH(int, at);
    QFETCH(bool, asNewSet);
    QFETCH(bool, runSelected);
    ListView list;
    addColumns(list);
    // Several rows can be selected besides the current one only in a mode that allows it; the rows
    // with runSelected depend on this.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.resize(400, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Taken before anything is added, since a model reset makes the header build its columns anew
    // and could lose their widths.
    QList<int> widths;
    for (int c = 0; c < list.ColumnCount(); ++c)
        widths << list.columnWidth(c);
    const QByteArray buffer(1000, 'x');
    // The modulo keeps each one-byte view inside the 1000-byte buffer for any count. The earlier
    // rows get keys from 100000 on, so they cannot clash with the batch under test, whose keys
    // start at 1.
    const auto batchOf = [&](qint64 firstKey, int count) {
        auto batch = std::make_unique<ListBatch>(buffer);
        for (int i = 0; i < count; ++i)
            batch->Add(firstKey + i, QByteArrayView(buffer).sliced(i % 1000, 1));
        return batch;
    };
    if (before > 0) {
        auto earlier = batchOf(100000, before);
        list.AddBatch(1, *earlier);
        list.setCurrentIndex(list.model()->index(200, 2)); // selects row 201 (rows are selected whole)
        if (runSelected) {
            // The Rows flag widens the range, given in column 0 only, to whole rows. Select adds
            // to the selection, so the current row stays selected.
            list.selectionModel()->select(QItemSelection(list.model()->index(150, 0), list.model()->index(289, 0)),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        list.verticalScrollBar()->setValue(150);
        QCoreApplication::processEvents();
    }
    const int scrolled = list.verticalScrollBar()->value();
    // The spies are made after the earlier rows have gone in, so they count the signals of the
    // batch under test alone.
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);

    auto batch = batchOf(1, rows);
    list.AddBatch(at, *batch);
    QCOMPARE(resets.count(), asNewSet ? 1 : 0);
    QCOMPARE(inserts.count(), asNewSet ? 0 : 1);
    QCOMPARE(list.Count(), before + rows);
    QCOMPARE(list.Key(at), QStringLiteral("qf1"));
    QCOMPARE(list.verticalHeader()->count(), before + rows);
    // Rows laid out without a gap put row 2 exactly two row heights below row 0. A row header that
    // had not taken in the new rows would give other positions.
    QCOMPARE(list.rowViewportPosition(2) - list.rowViewportPosition(0), 2 * list.rowHeight(0));
    QVERIFY(list.rowHeight(0) > 0);
    for (int c = 0; c < list.ColumnCount(); ++c)
        QCOMPARE(list.columnWidth(c), widths[c]);
    // A view does part of its layout and scrolling later, from the event loop. Without this the
    // scroll position would be compared before such work could disturb it.
    QCoreApplication::processEvents();
    QCOMPARE(list.verticalScrollBar()->value(), scrolled);
    if (before == 0) {
        QVERIFY(!list.currentIndex().isValid());
        return;
    }
    // Maps a model row from before the batch to its place after it. With at 181 and 300 new rows,
    // row 179 stays and row 180 becomes 480, so the run 150 to 289 is expected as 150 to 179 and
    // 480 to 589, and the current row 200 as 500.
    const auto moved = [&](int row) { return row >= at - 1 ? row + rows : row; };
    QCOMPARE(list.currentIndex().row(), moved(200));
    QCOMPARE(list.currentIndex().column(), 2);
    // The selected rows are the same rows as before; no new row is selected.
    QList<int> expected;
    for (int row = 0; row < before; ++row) {
        if (row == 200 || (runSelected && row >= 150 && row <= 289))
            expected << moved(row);
    }
    QList<int> selected;
    for (const QModelIndex &i : list.selectionModel()->selectedRows())
        selected << i.row();
    // selectedRows() promises no order, while the expected rows were collected rising, which
    // moved() preserves. Both lists must be in the same order to be compared.
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, expected);
}

// A batch that brings the vertical scroll bar has it, and the narrower rows
// beside it, before the list is painted: the rows are not painted the full
// width first and then again beside the bar.
void tst_controls::listBatch_paintedOnce_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("a few into an empty list") << 0 << 3 << false;
    QTest::newRow("many into an empty list") << 0 << 300 << true;
    QTest::newRow("more than a short list has") << 5 << 300 << true;
    // Ten rows fit into the fifteen and nine more do not, so the scroll bar appears. Nine are also
    // fewer than the ten already there, so this row covers inserted rows, where the two above
    // cover a new set.
    QTest::newRow("fewer than a short list has") << 10 << 9 << true;
}

void tst_controls::listBatch_paintedOnce()
{
    QFETCH(int, before);
    QFETCH(int, rows);
    QFETCH(bool, scrollBar);
    ListView list;
    addColumns(list);
    // Room for 15 rows below the column headers.
    list.resize(400, list.horizontalHeader()->sizeHint().height() + 15 * list.verticalHeader()->defaultSectionSize()
                         + 2 * list.frameWidth());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QByteArray buffer(1000, 'x');
    const auto batchOf = [&](qint64 firstKey, int count) {
        auto batch = std::make_unique<ListBatch>(buffer);
        for (int i = 0; i < count; ++i)
            batch->Add(firstKey + i, QByteArrayView(buffer).sliced(i, 1));
        return batch;
    };
    if (before > 0) {
        auto earlier = batchOf(100000, before);
        list.AddBatch(1, *earlier);
        QCoreApplication::processEvents();
        // The case is only worth testing if the bar is brought by the batch itself, so the earlier
        // rows must not have shown it already.
        QVERIFY(!list.verticalScrollBar()->isVisible());
    }
    PaintCount count;
    // Installed right before the batch so that the paints of showing the list and of its earlier
    // rows are not counted.
    list.viewport()->installEventFilter(&count);

    auto batch = batchOf(1, rows);
    list.AddBatch(1, *batch);
    // Asked before the event loop runs again: the scroll bar must be there when AddBatch returns,
    // not after a later layout.
    QCOMPARE(list.verticalScrollBar()->isVisible(), scrollBar);
    const int width = list.viewport()->width();
    QTRY_VERIFY(count.paints > 0);
    // The wait above ends at the first paint. This gives a second one, asked for in the meantime,
    // the chance to arrive and be counted; the viewport must not change its width then either.
    QCoreApplication::processEvents();
    QCOMPARE(list.viewport()->width(), width);
    QCOMPARE(count.paints, 1);
}

// A list given its columns and rows before it is shown, as a new period
// window's is in a window on screen, paints its rows once.
void tst_controls::listView_newListPaintedOnce()
{
    QWidget window;
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A child made after its parent was shown stays hidden until its own show(). Columns and rows
    // can therefore go in before the list has painted anything. The window owns the list and
    // deletes it.
    auto *list = new ListView(&window);
    list->setGeometry(0, 0, 500, 300);
    addColumns(*list);
    const QByteArray buffer(1000, 'x');
    ListBatch batch(buffer);
    for (int i = 0; i < 300; ++i)
        batch.Add(i + 1, QByteArrayView(buffer).sliced(i, 1));
    list->AddBatch(1, batch);
    // The filter has to be in place before show(), or the first paint would be missed and a second
    // one taken for the only one.
    PaintCount count;
    list->viewport()->installEventFilter(&count);
    list->show();
    QTRY_VERIFY(count.paints > 0);
    QCoreApplication::processEvents();
    QCOMPARE(count.paints, 1);
}

namespace {
// Both ends belong to the range: keyRange(190, 209) has 20 keys.
QList<qint64> keyRange(qint64 first, qint64 last)
{
    QList<qint64> keys;
    for (qint64 k = first; k <= last; ++k)
        keys << k;
    return keys;
}
} // namespace

void tst_controls::listBatch_keyRuns_data()
{
    // The list holds the batch keys qf100 to qf199 and qf500 added singly.
    QTest::addColumn<QList<qint64>>("keys");
    QTest::addColumn<bool>("clash");
    // Of 190 to 209 the first ten are held already, up to 199, and the other ten are free. The
    // clash must be seen although most of the run's end lies beyond the held one.
    QTest::newRow("run over the end of a run") << keyRange(190, 209) << true;
    QTest::newRow("run over the start of a run") << keyRange(80, 100) << true;
    QTest::newRow("run over a single key") << keyRange(490, 510) << true;
    // 200 follows directly on the held 199, and 99 in the next row comes directly before the held
    // 100. A bound that is off by one would report a clash in one of the two.
    QTest::newRow("run right after a run") << keyRange(200, 219) << false;
    QTest::newRow("run right before a run") << keyRange(80, 99) << false;
    // Here the batch clashes with itself: 305 is free in the list but was already used by the run
    // before it.
    QTest::newRow("run, then one of its keys") << keyRange(300, 319) + QList<qint64>{305} << true;
    QTest::newRow("two runs overlapping") << keyRange(300, 319) + keyRange(310, 329) << true;
    QTest::newRow("single inside a run") << QList<qint64>{150} << true;
    QTest::newRow("singles and a run") << QList<qint64>{1, 3, 5} + keyRange(600, 619) << false;
    // Falling keys form no rising run. The three of them are free, and it is the last one, 150,
    // that lies inside the held run.
    QTest::newRow("falling keys") << QList<qint64>{700, 699, 698, 150} << true;
}

void tst_controls::listBatch_keyRuns()
{
    QFETCH(QList<qint64>, keys);
    QFETCH(bool, clash);
    const QByteArray buffer("x");
    ListView list;
    {
        // This batch is gone before the checks start, so the keys and rows of the list must not
        // depend on the batch they came from.
        ListBatch batch(buffer);
        for (qint64 k = 100; k <= 199; ++k)
            batch.Add(k, buffer);
        list.AddBatch(1, batch);
    }
    list.Add(1, QStringLiteral("qf500"), QString());
    ListBatch batch(buffer);
    for (qint64 k : keys)
        batch.Add(k, buffer);
    QCOMPARE(fails([&] { list.AddBatch(1, batch); }), clash);
    // 100 rows from the batch and the single "qf500" make 101, to which an accepted batch adds all
    // of its rows and a refused one none.
    QCOMPARE(list.Count(), clash ? 101 : 101 + keys.size());
    // Every key the list did not hold before is free after a refused batch, and
    // taken after an accepted one.
    for (qint64 k : keys) {
        const bool before = (k >= 100 && k <= 199) || k == 500;
        if (before)
            continue;
        // Trying a key also takes it when it is free. After a refused batch the add must succeed,
        // after an accepted one it must fail, so added has to equal clash. A key listed twice,
        // such as 305, was taken by its own first visit and fails at the second, which is why
        // repeated keys are exempt from the check.
        const bool added = !fails([&] { list.Add(1, QStringLiteral("qf%1").arg(k), QString()); });
        QVERIFY2(added == clash || keys.count(k) > 1, qPrintable(QString::number(k)));
    }
}

void tst_controls::listBatch_decodesWindows1252()
{
    // "Müller", "5 €", the quotes and dashes of 80-9F, and an unassigned byte.
    const QByteArray buffer("M\xFCller|5 \x80|\x84x\x93 \x96 \x9F|\x81");
    // The parts are copies and serve for sizes and comparisons only. Views for the batch have to
    // be cut from the buffer itself, since views of other memory are refused.
    const QList<QByteArray> parts = buffer.split('|');
    ListView list;
    addColumns(list);
    ListBatch batch(buffer);
    qsizetype pos = 0;
    batch.Add(1, QByteArrayView(buffer).sliced(pos, parts[0].size()));
    for (int j = 1; j < parts.size(); ++j) {
        // Skips the part before and its separator: "M\xFCller" has 6 bytes, so the second part
        // starts at 7.
        pos += parts[j - 1].size() + 1;
        batch.SetSubItem(1, j, QByteArrayView(buffer).sliced(pos, parts[j].size()));
    }
    list.AddBatch(1, batch);
    QCOMPARE(list.Text(1), QStringLiteral("Müller"));
    QCOMPARE(list.SubItem(1, 1), QStringLiteral("5 €"));
    // The bytes 84, 93, 96 and 9F become U+201E, U+201C, U+2013 and U+0178. Read as Latin-1 they
    // would be control characters.
    QCOMPARE(list.SubItem(1, 2), QStringLiteral("\u201Ex\u201C \u2013 \u0178"));
    // Byte 81 has no character in the code page. It is kept as the character with the same number
    // and not replaced or dropped.
    QCOMPARE(list.SubItem(1, 3), QString(QChar(0x81)));
    QCOMPARE(list.model()->index(0, 1).data().toString(), QStringLiteral("5 €"));
    QCOMPARE(list.SubItemBytes(1, 0), parts[0]);
    QCOMPARE(list.SubItemBytes(1, 1), parts[1]);
    QCOMPARE(list.SubItemView(1, 2), QByteArrayView(parts[2]));

    // Text set in code comes back in the code page, '?' where it has no byte.
    list.SetSubItem(1, 4, QStringLiteral("ä € \u20AC\u2013 \u4E00"));
    QCOMPARE(list.SubItem(1, 4), QStringLiteral("ä € \u20AC\u2013 \u4E00"));
    QCOMPARE(list.SubItemBytes(1, 4), QByteArray("\xE4 \x80 \x80\x96 ?"));
    // Setting one cell as text must not disturb the bytes of the others.
    QCOMPARE(list.SubItemBytes(1, 1), parts[1]);
    list.Add(1, QStringLiteral("t"), QStringLiteral("Grüße"));
    // The literal is in two pieces because "e" is a hexadecimal digit: written together, the
    // escape would read on and take it in.
    QCOMPARE(list.SubItemBytes(1, 0), QByteArray("Gr\xFC\xDF" "e"));
}

void tst_controls::listBatch_cellsFarApart()
{
    // Cells of one row may lie anywhere in the buffer, in any order.
    QByteArray buffer(1000, ' ');
    buffer.replace(900, 3, "end");
    buffer.replace(0, 5, "start");
    buffer.replace(400, 6, "middle");
    ListBatch batch(buffer);
    batch.Add(1, QByteArrayView(buffer).sliced(400, 6));
    batch.SetSubItem(1, 1, QByteArrayView(buffer).sliced(0, 5));
    batch.SetSubItem(1, 2, QByteArrayView(buffer).sliced(900, 3));
    // This cell covers bytes 300 to 599 and so contains "middle", the row's first cell. Cells may
    // overlap, and one may be 300 bytes long.
    batch.SetSubItem(1, 3, QByteArrayView(buffer).sliced(300, 300));
    batch.SetForeColor(1, 2, QBColor(7));
    ListView list;
    list.AddBatch(1, batch);
    QCOMPARE(list.Text(1), QStringLiteral("middle"));
    QCOMPARE(list.SubItem(1, 1), QStringLiteral("start"));
    QCOMPARE(list.SubItem(1, 2), QStringLiteral("end"));
    QCOMPARE(list.SubItemBytes(1, 3), buffer.mid(300, 300));
    QCOMPARE(list.ForeColor(1, 2), QBColor(7));
}

void tst_controls::listBatch_roomReserved_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("room");
    // A chunk holds 2048 rows, a block of the system's memory 36 chunks.
    QTest::newRow("none, a few rows") << 10 << 0;
    QTest::newRow("fewer than the rows") << 5000 << 2048;
    QTest::newRow("as many") << 5000 << 5000;
    QTest::newRow("many more") << 5000 << 100000;
    // 36 chunks of 2048 rows are 73728, so 80000 rows go past one block, with room reserved for
    // half of them here and for all of them in the next row.
    QTest::newRow("past a block, fewer") << 80000 << 40000;
    QTest::newRow("past a block, as many") << 80000 << 80000;
}

// Room taken ahead for rows changes nothing of the rows, however many come.
void tst_controls::listBatch_roomReserved()
{
    QFETCH(int, rows);
    QFETCH(int, room);
    // A batch built without a buffer takes its cells by AddRowCopy, which copies the bytes.
    ListBatch batch;
    batch.ReserveRows(room);
    // Twelve bytes a row are too few on purpose of the numbers: even row 0 needs 13, four cells of
    // one digit, "x" and the eight of "00:01,00". The reserved room is always outgrown.
    batch.ReserveCells(qsizetype(rows) * 12);
    // The colour changes now and then in the same variable, as a caller may change it.
    const QColor grey = QBColor(7), red = QBColor(12);
    // Changes in groups of five: rows 0 to 14 are grey, 15 to 19 red, 20 to 34 grey again, 35 to
    // 39 red.
    const auto colourOf = [&](int i) { return (i / 5) % 4 == 3 ? red : grey; };
    QColor colour;
    for (int i = 0; i < rows; ++i) {
        // Both arrays last for one pass of the loop, so a batch that kept the views and not the
        // bytes would be left with dangling cells.
        const QByteArray a = QByteArray::number(i), b = QByteArray::number(i * 7);
        const QByteArrayView cells[7] = {a, b, "x", {}, a, "00:01,00", b};
        colour = colourOf(i);
        // The tag cycles through 0, 1 and 2, and a row with tag 0 passes no colour at all. Since
        // the same variable is changed for later rows, the batch has to take the colour's value at
        // the call and not hold on to the pointer.
        QCOMPARE(batch.AddRowCopy(100 + i, cells, quint8(i % 3), i % 3 ? &colour : nullptr), i + 1);
    }
    ListView list;
    list.AddBatch(1, batch);
    QCOMPARE(list.Count(), rows);
    for (int i = 0; i < rows; ++i) {
        const int row = i + 1;
        // Rows without a colour must read as QBColor(0). The colour asked for without a cell
        // number has to be that of the last cell too, since it was given for the whole row.
        if (list.SubItemView(row, 0) != QByteArray::number(i) || list.SubItemView(row, 6) != QByteArray::number(i * 7)
            || list.SubItemView(row, 3) != QByteArrayView() || list.RowTag(row) != i % 3
            || list.ForeColor(row) != (i % 3 ? colourOf(i) : QBColor(0)) || list.ForeColor(row, 6) != list.ForeColor(row))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
    }
    QCOMPARE(list.Key(rows), QStringLiteral("qf%1").arg(100 + rows - 1));
}

void tst_controls::listView_announcedRows_data()
{
    QTest::addColumn<int>("earlier"); // rows in the list before, the 30th current and selected, scrolled to the 20th
    QTest::addColumn<int>("at");      // where the rows are announced and come
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("how"); // the rows come as a batch, one row instead, or a batch that fails
    QTest::newRow("as many as announced") << 0 << 1 << 3000 << 3000 << "batch";
    QTest::newRow("more") << 0 << 1 << 3000 << 4500 << "batch";
    QTest::newRow("fewer") << 0 << 1 << 3000 << 20 << "batch";
    QTest::newRow("one row added instead") << 0 << 1 << 3000 << 1 << "add";
    QTest::newRow("an empty batch") << 0 << 1 << 3000 << 0 << "batch";
    QTest::newRow("a batch that fails") << 0 << 1 << 3000 << 0 << "fails";
    QTest::newRow("ahead of rows") << 2000 << 1 << 3000 << 3000 << "batch";
    QTest::newRow("ahead of rows, more") << 2000 << 1 << 3000 << 3500 << "batch";
    QTest::newRow("ahead of rows, fewer") << 2000 << 1 << 3000 << 2500 << "batch";
    QTest::newRow("amid rows") << 2000 << 25 << 3000 << 2800 << "batch";
    QTest::newRow("after rows") << 2000 << 2001 << 3000 << 3000 << "batch";
    QTest::newRow("ahead of rows, one row added instead") << 2000 << 1 << 3000 << 1 << "add";
    QTest::newRow("ahead of rows, a batch that fails") << 2000 << 1 << 3000 << 0 << "fails";
    QTest::newRow("come elsewhere") << 2000 << 1 << 3000 << 3000 << "elsewhere";
    QTest::newRow("fewer than the list has: not announced") << 2000 << 1 << 1000 << 1000 << "batch";
}

// Rows announced before they come leave the list as it would be without: the
// view, its row header, its scroll range and position, the current row and the
// selection are those of a list that was told nothing.
void tst_controls::listView_announcedRows()
{
    QFETCH(int, earlier);
    QFETCH(int, at);
    QFETCH(int, announced);
    QFETCH(int, rows);
    QFETCH(QString, how);
    const QByteArray text("row text");
    // The first cell is the key's own number, so later comparisons by text also tell whether the
    // right row stands at a place.
    const auto batchOf = [&](ListBatch &batch, int count, qint64 firstKey) {
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(firstKey + i);
            const QByteArrayView cells[7] = {n, text, {}, {}, {}, {}, {}};
            batch.AddRowCopy(firstKey + i, cells);
        }
    };
    // Takes a list through the same steps with and without the announcement, which is the single
    // difference between the two. The checks inside return from this lambda only, not from the
    // test.
    const auto fill = [&](ListView &list, bool announce) {
        list.AddColumns({{QStringLiteral("a"), QStringLiteral("A"), 1200}, {QStringLiteral("b"), QStringLiteral("B"), 1200}});
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        if (earlier > 0) {
            ListBatch first;
            batchOf(first, earlier, 1);
            list.AddBatch(1, first);
            QCoreApplication::processEvents();
            // Model row 29 is the thirtieth row, and the scroll value 19 below brings the
            // twentieth to the top when the view scrolls by rows.
            list.setCurrentIndex(list.model()->index(29, 1));
            list.verticalScrollBar()->setValue(19);
        }
        if (announce)
            list.PrepareRows(at, announced);
        // Announced rows do not count until they have come.
        QCOMPARE(list.Count(), earlier);
        ListBatch batch;
        batchOf(batch, rows, 100000);
        if (how == QLatin1String("add"))
            list.Add(at, QStringLiteral("k1"), QStringLiteral("1"));
        else if (how == QLatin1String("fails"))
            QVERIFY_THROWS_EXCEPTION(VbError, list.AddBatch(earlier + 2, batch));
        else if (how == QLatin1String("elsewhere"))
            list.AddBatch(earlier + 1, batch);
        else
            list.AddBatch(at, batch);
        // Lets both lists finish their delayed layout, so that the scroll range and position are
        // compared in the settled state.
        QCoreApplication::processEvents();
    };
    ListView told, untold;
    fill(told, true);
    fill(untold, false);
    const int expected = told.Count();
    QCOMPARE(untold.Count(), expected);
    QCOMPARE(told.model()->rowCount(), expected);
    QCOMPARE(told.verticalHeader()->count(), expected);
    QCOMPARE(told.verticalHeader()->length(), untold.verticalHeader()->length());
    QCOMPARE(told.verticalScrollBar()->maximum(), untold.verticalScrollBar()->maximum());
    QCOMPARE(told.verticalScrollBar()->value(), untold.verticalScrollBar()->value());
    // Puts the current cell and the bounds of each selected range into one list. Comparing these
    // demands the same ranges in the same order, not just the same set of selected rows.
    const auto place = [](const ListView &list) {
        QList<int> p{list.currentIndex().row(), list.currentIndex().column()};
        for (const QItemSelectionRange &r : list.selectionModel()->selection())
            p << r.top() << r.bottom() << r.left() << r.right();
        return p;
    };
    QCOMPARE(place(told), place(untold));
    // Compares about fifty rows spread over the list: with 5000 rows the step is 100 and rows 1,
    // 101 up to 4901 are read. A list shorter than fifty gives 0 by the division, so the step is
    // held at 1, or the loop would not move on.
    for (int i = 1; i <= expected; i += std::max(1, expected / 50)) {
        QCOMPARE(told.Text(i), untold.Text(i));
        QCOMPARE(told.SubItem(i, 1), untold.SubItem(i, 1));
        QCOMPARE(told.model()->index(i - 1, 0).data().toString(), told.Text(i));
    }
}

// A large list gives its pages back as it goes, but not those of a buffer that
// is held elsewhere too.
void tst_controls::listView_closingALargeList_keepsWhatOthersHold()
{
    // 20 MiB. The last cell cut from it below ends at 999 * 20000 + 5 = 19980005, still inside.
    QByteArray shared(20 << 20, ' ');
    for (qsizetype i = 0; i < shared.size(); ++i)
        shared[i] = char('a' + i % 23);
    // A plain assignment would share the bytes with the original, and the comparison at the end
    // would compare the buffer with itself. Building it from pointer and size copies them.
    const QByteArray before = QByteArray(shared.constData(), shared.size()); // a copy of its own
    ListBatch held(shared);
    for (int i = 0; i < 1000; ++i) {
        const QByteArrayView cells[7] = {QByteArrayView(shared).sliced(qsizetype(i) * 20000, 5), {}, {}, {}, {}, {}, {}};
        held.AddRow(i + 1, cells);
    }
    ListBatch own;
    // A row takes its cells from this one line, 11, 30 and 8 bytes of it. The whole line is given
    // as the readable part, which AddRowCopy may read beyond the cells.
    const QByteArray line(114, 'x');
    for (int i = 0; i < 250000; ++i) {
        const QByteArrayView cells[7] = {QByteArrayView(line).first(11), QByteArrayView(line).sliced(12, 30), {}, {},
                                         {}, {}, QByteArrayView(line).sliced(104, 8)};
        own.AddRowCopy(10000 + i, cells, 0, nullptr, line);
    }
    {
        // The list ends inside this block while the batch and the buffer live on. What the buffer
        // holds after that is the point of the test.
        auto list = std::make_unique<ListView>();
        list->AddBatch(1, held);
        list->AddBatch(1, own);
        QCOMPARE(list->Count(), 251000);
        // The second batch went in ahead of the first, so the 1000 rows of the shared buffer are
        // the last ones, and row 251000 is the one cut at 999 * 20000.
        QCOMPARE(list->SubItemView(251000, 0), QByteArrayView(shared).sliced(999 * 20000, 5));
    }
    QVERIFY(shared == before);
}

void tst_controls::listBatch_copiedFromTheirLine_data()
{
    // Rows whose cells are cut from lines of a buffer; `within` is the part of
    // the buffer that may be read (from a line's start, so many bytes), 0 for none.
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("within");
    QTest::newRow("the line and more") << 114 << 400;
    QTest::newRow("the line alone") << 114 << 114;
    QTest::newRow("short lines, the line alone") << 40 << 40;
    QTest::newRow("long cells, the line alone") << 250 << 250;
    QTest::newRow("nothing given") << 114 << 0;
    // Cells may reach up to byte 96 of a line, as computed in the test, so with 60 readable bytes
    // some of them can lie partly or wholly outside.
    QTest::newRow("less than the line") << 114 << 60;
}

// Cells copied in wide steps are the cells, whatever lies after them; cells
// outside what may be read are copied as they are.
void tst_controls::listBatch_copiedFromTheirLine()
{
    // The seed comes from the table row, so each run of a row works on the same bytes and sizes.
    QFETCH(int, lineLength);
    QFETCH(int, within);
    QRandomGenerator rng(lineLength * 7 + within);
    QByteArray buffer(lineLength * 40, ' '); // the last line ends where the memory does
    for (char &c : buffer)
        c = char('!' + rng.bounded(90));
    const QByteArray elsewhere("a cell of its own");
    ListBatch batch;
    QList<QList<QByteArray>> expected;
    for (int i = 0; i < 40; ++i) {
        const char *line = buffer.constData() + i * lineLength;
        QByteArrayView cells[7];
        QList<QByteArray> texts;
        int at = 0;
        for (int j = 0; j < 7; ++j) {
            // Cell 3 is always empty. Another one has between 1 byte and a seventh of the line:
            // for 114 that is at most 16, so six cells take no more than 96 and the line is not
            // used up.
            const int size = j == 3 ? 0 : std::min<int>(rng.bounded(std::max(1, lineLength / 7)) + 1, lineLength - at);
            // Every third row takes cell 5 from memory outside the line, to see that such a cell
            // is copied from where it really is.
            cells[j] = j == 5 && i % 3 == 0 ? QByteArrayView(elsewhere) : QByteArrayView(line + at, size);
            at += size;
            texts << cells[j].toByteArray();
        }
        // Never reaches past the buffer's end: the last of the 114-byte lines starts at 4446 of
        // 4560, so of the 400 bytes asked for 114 are left.
        const QByteArrayView readable = within ? QByteArrayView(line, std::min<qsizetype>(within, buffer.constEnd() - line))
                                               : QByteArrayView();
        batch.AddRowCopy(i + 1, cells, 0, nullptr, readable);
        expected << texts;
    }
    // Overwrites the source before anything is read back. A cell that still pointed into the
    // buffer would now show '#', while the expected texts are copies made earlier.
    buffer.fill('#'); // nothing of the rows is the buffer's
    ListView list;
    list.AddBatch(1, batch);
    QCOMPARE(list.Count(), 40);
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 7; ++j)
            QCOMPARE(list.SubItemView(i + 1, j), QByteArrayView(expected[i][j]));
    }
}

void tst_controls::listBatch_wholeRows_data()
{
    // Start and length of the seven cells in a 1000-byte buffer; -1 an empty cell.
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<qint64>("key");
    QTest::newRow("a call line") << QList<int>{0, 5, 12, 9, 44, 8, 58, 8, 78, 2, 83, 8, 107, 6} << qint64(3);
    // A start of -1 leaves the view as it was constructed, null and empty, so the row has cells
    // that point nowhere into the buffer.
    QTest::newRow("empty cells") << QList<int>{-1, 0, 12, 9, -1, 0, 58, 8, -1, 0, 83, 8, -1, 0} << qint64(4);
    QTest::newRow("all empty") << QList<int>{-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0} << qint64(5);
    QTest::newRow("first cell empty, far into the buffer")
        << QList<int>{-1, 0, 700, 9, 720, 8, 730, 8, 740, 2, 750, 8, 760, 6} << qint64(6);
    QTest::newRow("cells out of order") << QList<int>{200, 5, 12, 9, 44, 8, 0, 8, 100, 2, 150, 8, 30, 6}
                                        << qint64(7);
    // The cells span from 100 to 350 + 5 = 355, which is 255 bytes. In the next row the last cell
    // starts one later and the span is 256, so the two rows stand on either side of a limit.
    QTest::newRow("exactly one window") << QList<int>{100, 5, 350, 5, 200, 1, 300, 1, 250, 1, 120, 1, 140, 1}
                                        << qint64(8);
    QTest::newRow("one byte too far apart") << QList<int>{100, 5, 351, 5, 200, 1, 300, 1, 250, 1, 120, 1, 140, 1}
                                            << qint64(9);
    QTest::newRow("far apart") << QList<int>{400, 6, 0, 5, 900, 3, 300, 300, 10, 1, 20, 1, 30, 1} << qint64(10);
    // The two passes add the keys -2 and -1, so both rows have negative keys.
    QTest::newRow("key as text") << QList<int>{0, 5, 12, 9, 44, 8, 58, 8, 78, 2, 83, 8, 107, 6} << qint64(-2);
}

// A row added whole and coloured whole is the row built cell by cell.
void tst_controls::listBatch_wholeRows()
{
    QFETCH(QList<int>, cells);
    QFETCH(qint64, key);
    QByteArray buffer(1000, ' ');
    // Every seventh byte lies between 80 and 9E, the rest are letters, so comparisons cover bytes
    // outside ASCII as well.
    for (int i = 0; i < buffer.size(); ++i)
        buffer[i] = char(i % 7 == 0 ? '\x80' + i % 31 : 'a' + i % 26);
    QByteArrayView views[7];
    for (int j = 0; j < 7; ++j) {
        if (cells[2 * j] >= 0)
            views[j] = QByteArrayView(buffer).sliced(cells[2 * j], cells[2 * j + 1]);
    }

    ListBatch byCell(buffer);
    ListBatch whole(buffer);
    // Two rows in each batch: the first stays without colours, the second is coloured. This shows
    // that colouring a whole row does not reach the row before it.
    for (int pass = 0; pass < 2; ++pass) {
        const int row = byCell.Add(key + pass, views[0]);
        for (int j = 1; j < 7; ++j)
            byCell.SetSubItem(row, j, views[j]);
        QCOMPARE(whole.AddRow(key + pass, views), row);
        if (pass == 1) {
            // One cell is red before the whole row is made grey. Colouring the row has to replace
            // it, just as setting the seven cells one after the other does.
            byCell.SetForeColor(row, 3, QBColor(12));
            whole.SetForeColor(row, 3, QBColor(12));
            for (int j = 0; j < 7; ++j)
                byCell.SetForeColor(row, j, QBColor(7));
            whole.SetRowForeColor(row, QBColor(7));
        }
    }
    ListView a, b;
    a.AddBatch(1, byCell);
    b.AddBatch(1, whole);
    QCOMPARE(b.Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(b.Key(i), a.Key(i));
        for (int j = 0; j < 7; ++j) {
            QCOMPARE(b.SubItemBytes(i, j), a.SubItemBytes(i, j));
            QCOMPARE(b.SubItemBytes(i, j), views[j].toByteArray());
            QCOMPARE(b.ForeColor(i, j), a.ForeColor(i, j));
        }
    }
    QCOMPARE(b.ForeColor(2, 3), QBColor(7));
    QCOMPARE(b.ForeColor(1, 3), QBColor(0));

    // A cell outside the buffer fails, and no row is added.
    QByteArrayView bad[7];
    std::copy(std::begin(views), std::end(views), std::begin(bad));
    // One bad cell in the middle must refuse the row as a whole. As no row was added, row 1 cannot
    // be coloured either.
    bad[4] = QByteArrayView("elsewhere");
    ListBatch refused(buffer);
    QVERIFY(fails([&] { refused.AddRow(1, bad); }));
    QCOMPARE(refused.Count(), 0);
    QVERIFY(fails([&] { refused.SetRowForeColor(1, QBColor(7)); }));
}

// Many rows in chunks: batches and single rows at random places, against a plain list.
void tst_controls::listBatch_manyRowsMixedWithAdds_keepsOrder()
{
    // A fixed seed repeats the same positions and sizes in each run, so a failure can be looked at
    // again.
    QRandomGenerator rnd(20041001);
    ListView list;
    QStringList expected;
    QByteArray buffer;
    // Each line has six digits and CR LF, eight bytes in all, so line n starts at n * 8.
    for (int i = 0; i < 30000; ++i)
        buffer += QByteArray::number(i).rightJustified(6, '0') + "\r\n";
    // Runs on through batches and single rows alike, so no key comes twice, and the text of a row
    // can be worked out from its key at the end.
    qint64 next = 0;
    for (int round = 0; round < 12; ++round) {
        // Positions run from 1 to Count() + 1, ahead of all rows up to after the last. bounded()
        // leaves out its upper limit, hence the two additions.
        const int pos = int(rnd.bounded(list.Count() + 1)) + 1;
        if (round % 3 == 2) {
            for (int k = 0; k < 300; ++k) {
                const int at = int(rnd.bounded(list.Count() + 1)) + 1;
                const QString key = QStringLiteral("s%1").arg(next++);
                list.Add(at, key, key);
                expected.insert(at - 1, key);
            }
            continue;
        }
        // Every other batch numbers its rows in steps of two: keys one by one, not ranges.
        ListBatch batch(buffer);
        const int n = 1000 + int(rnd.bounded(5000));
        const int step = round % 3 == 1 ? 2 : 1;
        for (int k = 0; k < n; ++k) {
            const qint64 key = next + qint64(k) * step;
            const int line = int(key % 30000);
            batch.Add(key, QByteArrayView(buffer).sliced(line * 8, 6));
            if (k % 7 == 0)
                batch.SetForeColor(k + 1, 0, QBColor(7));
            // The plain list follows each insertion by the slow, obvious way. It counts from 0, so
            // batch row k lands at pos - 1 + k.
            expected.insert(pos - 1 + k, QStringLiteral("qf%1").arg(key));
        }
        next += qint64(n) * step;
        list.AddBatch(pos, batch);
    }

    // A batch refused at its last key gives back all the others.
    {
        ListBatch refused(buffer);
        // Steps of three from next on, where no key has been used, so these 3000 are free until
        // the one added last.
        for (int k = 0; k < 3000; ++k)
            refused.Add(next + 3 * k, QByteArrayView(buffer).sliced(0, 6));
        // Takes a key the list is sure to hold: that of its first row with "qf" cut off, or 1 if a
        // single row stands there. The first round added the keys from 0 on, at least 1000 of
        // them, so 1 is among them.
        refused.Add(expected.at(0).startsWith(u'q') ? expected.at(0).mid(2).toLongLong() : 1, QByteArrayView(buffer));
        const int before = list.Count();
        QVERIFY(fails([&] { list.AddBatch(1, refused); }));
        QCOMPARE(list.Count(), before);
        // Undoing the refused batch must free its own keys only. Each key of the list is tried and
        // must still be taken.
        for (const QString &key : std::as_const(expected))
            QVERIFY2(fails([&] { list.Add(1, key, QString()); }), qPrintable(key));
        // The same 3000 keys go in now, which they can only do if the refusal gave them all back.
        ListBatch again(buffer);
        for (int k = 0; k < 3000; ++k)
            again.Add(next + 3 * k, QByteArrayView(buffer).sliced(int((next + 3 * k) % 30000) * 8, 6));
        list.AddBatch(list.Count() + 1, again);
        for (int k = 0; k < 3000; ++k)
            expected << QStringLiteral("qf%1").arg(next + 3 * k);
    }
    QCOMPARE(list.Count(), expected.size());
    QCOMPARE(keysOf(list), expected);
    for (int i = 1; i <= list.Count(); ++i) {
        const QString key = list.Key(i);
        if (key.startsWith(u's')) {
            QCOMPARE(list.Text(i), key);
            continue;
        }
        // A batch row shows the line with the number key % 30000, as it was cut above, so key and
        // text can be checked against each other without the plain list.
        const qint64 k = key.mid(2).toLongLong();
        QCOMPARE(list.Text(i), QString::number(k % 30000).rightJustified(6, u'0'));
    }
    QVERIFY(fails([&] { list.Add(1, expected.at(expected.size() / 2), QString()); }));
}

// The list paints its plain cells itself; every pixel is the one the style
// would paint: texts that fit, texts cut short, grey and red rows, empty cells,
// the selected row, with and without the keyboard focus.
void tst_controls::listView_ownCellPainting_samePixels()
{
    ListView list;
    addColumns(list);
    list.resize(520, 220);
    const QStringList texts = {"1", "0301234567", "01.10.04", "07:00:00", "1", "00:12,34", "0,06 \u20ac"};
    for (int i = 1; i <= 8; ++i) {
        list.Add(i, QStringLiteral("qf%1").arg(i), QString::number(i * 997));
        for (int j = 1; j <= 6; ++j)
            list.SetSubItem(i, j, texts[j]);
    }
    list.SetSubItem(2, 1, QStringLiteral("eine Rufnummer, die nicht in ihre Spalte passt"));
    list.SetSubItem(3, 2, QStringLiteral("Gespräche außerhalb"));
    list.SetSubItem(3, 4, QString());
    list.SetSubItem(4, 6, QStringLiteral("12345678901234567890,99 \u20ac"));
    list.SetForeColor(5, 0, QBColor(7));
    list.SetForeColor(6, 3, QBColor(12));
    // The cells are the bytes 0 to 3, 5 to 14 and 16 to 17. Rows from bytes are painted along with
    // the rows set as text above.
    const QByteArray bytes("4711 0190123456 \x80\xe4");
    ListBatch batch(bytes);
    batch.Add(100, QByteArrayView(bytes).sliced(0, 4));
    batch.SetSubItem(1, 1, QByteArrayView(bytes).sliced(5, 10));
    batch.SetSubItem(1, 6, QByteArrayView(bytes).sliced(16, 2));
    list.AddBatch(list.Count() + 1, batch);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const auto both = [&](const char *what) {
        // Taking the count also starts it again from nothing, so this discards what earlier paints
        // have left.
        ListView::TakeOwnCellPaintsForTesting();
        const QImage own = list.grab().toImage();
        // Makes sure that the list's own painting was really at work. If it had fallen back to the
        // style, the two pictures would be equal without proving anything.
        QVERIFY2(ListView::TakeOwnCellPaintsForTesting() > 20, what);
        ListView::SetOwnCellPaintingForTesting(false);
        const QImage styled = list.grab().toImage();
        // The switch is shared by all lists and cleanup() does not reset it. It is put back before
        // the next checks, which may leave the lambda early.
        ListView::SetOwnCellPaintingForTesting(true);
        QCOMPARE(ListView::TakeOwnCellPaintsForTesting(), 0);
        QVERIFY2(own == styled, what);
    };
    both("nothing selected");
    // A failed check in the lambda leaves the lambda alone, so the test has to ask for itself
    // whether to stop.
    QVERIFY(!QTest::currentTestFailed());
    list.setCurrentIndex(list.model()->index(2, 0));
    both("row 3 selected");
    QVERIFY(!QTest::currentTestFailed());
    list.setFocus();
    both("with the focus");
}

void tst_controls::listView_noSortingNoHeaderClicks()
{
    ListView list;
    list.AddColumn(QStringLiteral("colA"), QStringLiteral("A"), 1500);
    // Several columns at once have to follow the one added singly: ColumnKey counts from 1, so
    // colB is 2 and colC is 3, while columnWidth counts from 0.
    list.AddColumns({{QStringLiteral("colB"), QStringLiteral("B"), 750}, {QStringLiteral("colC"), QStringLiteral("C"), 450}});
    list.Add(1, QStringLiteral("k2"), QStringLiteral("b"));
    list.Add(2, QStringLiteral("k1"), QStringLiteral("a"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.ColumnCount(), 3);
    QCOMPARE(list.ColumnKey(2), QStringLiteral("colB"));
    QCOMPARE(list.ColumnKey(3), QStringLiteral("colC"));
    QCOMPARE(list.columnWidth(0), 100);
    QCOMPARE(list.columnWidth(1), 50);
    QCOMPARE(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    QCOMPARE(list.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    // Rows of one fixed height that holds a line of text, no row numbers.
    QVERIFY(list.verticalHeader()->isHidden());
    QCOMPARE(list.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(list.rowHeight(1), list.rowHeight(0));
    QVERIFY(list.rowHeight(0) >= list.fontMetrics().height());
    QVERIFY(!list.isSortingEnabled());
    QHeaderView *header = list.header();
    // Mouse events of a header go to its viewport. The point lies five pixels inside the first
    // column, clear of its edge. Sorting by this column would turn the rows "b", "a" around.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(textsOf(list), QStringList({"b", "a"}));
    QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral("b"));
}

// --- Progress bar -------------------------------------------------------------------

void tst_controls::progressBar_data()
{
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("shown"); // of the bar's 0..1000 steps
    // The shown step is (value - min) / (max - min) * 1000: 30 of 0 to 120 gives 250, and -15 in
    // -20 to -10 gives 5 / 10, that is 500. For refused values the column is not looked at.
    QTest::newRow("inside") << 0.f << 120.f << 30.f << false << 250;
    QTest::newRow("at max") << 0.f << 120.f << 120.f << false << 1000;
    QTest::newRow("at min") << 0.f << 120.f << 0.f << false << 0;
    QTest::newRow("fraction") << 0.f << 3.f << 1.5f << false << 500;
    QTest::newRow("above max") << 0.f << 120.f << 150.f << true << 0;
    QTest::newRow("below min") << 10.f << 120.f << 9.5f << true << 0;
    QTest::newRow("negative range") << -20.f << -10.f << -15.f << false << 500;
}

void tst_controls::progressBar()
{
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(float, value);
    QFETCH(bool, refused);
    QFETCH(int, shown);
    VbProgressBar bar;
    // The minimum comes first because a maximum below the current minimum is refused, which
    // matters for the range from -20 to -10.
    bar.SetMin(min);
    bar.SetMax(max);
    QCOMPARE(bar.Min(), min);
    QCOMPARE(bar.Max(), max);
    const float before = bar.Value();
    QCOMPARE(fails([&] { bar.SetValue(value); }), refused);
    // A refused value leaves the old one in place.
    QCOMPARE(bar.Value(), refused ? before : value);
    if (!refused)
        QCOMPARE(bar.value(), shown);
    QVERIFY(!bar.isTextVisible());
}

void tst_controls::progressBar_maxEqualsMin_showsEmptyBar()
{
    VbProgressBar bar;
    bar.SetMin(0);
    bar.SetMax(0);
    bar.SetValue(0);
    QCOMPARE(bar.Max(), 0.f);
    QCOMPARE(bar.Value(), 0.f);
    QVERIFY(bar.maximum() > bar.minimum()); // 0..0 would be Qt's busy bar
    QCOMPARE(bar.value(), bar.minimum());
    // The range 0 to 0 holds the value 0 and nothing else.
    QVERIFY(fails([&] { bar.SetValue(1); }));

    bar.SetMax(30);
    bar.SetValue(30);
    // The value is at the maximum, yet raising the minimum to it leaves a range without extent,
    // and that is shown empty, not full.
    bar.SetMin(30);
    QCOMPARE(bar.value(), bar.minimum());
}

void tst_controls::progressBar_rangeChange_keepsValue()
{
    // The import's display repair reads a value left above a lowered maximum.
    VbProgressBar bar;
    bar.SetMin(0);
    bar.SetMax(240);
    bar.SetValue(200);
    // Value keeps the 200 although the new maximum is 120; only the drawn bar stops at its end.
    // The two therefore differ until a value inside the range is set.
    bar.SetMax(120);
    QCOMPARE(bar.Value(), 200.f);
    QCOMPARE(bar.value(), bar.maximum());
    QVERIFY(bar.Value() > bar.Max());
    bar.SetValue(bar.Max());
    QCOMPARE(bar.Value(), 120.f);
    // Min above Max and Max below Min are refused.
    QVERIFY(fails([&] { bar.SetMin(121); }));
    QVERIFY(fails([&] { bar.SetMax(-1); }));
    QCOMPARE(bar.Min(), 0.f);
    QCOMPARE(bar.Max(), 120.f);
}

// --- Date picker ----------------------------------------------------------------------

void tst_controls::datePicker_refusals()
{
    VbDatePicker picker;
    QCOMPARE(picker.displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QVERIFY(picker.calendarPopup());
    QCOMPARE(picker.minimumDate(), QDate(1601, 1, 1));
    QCOMPARE(picker.maximumDate(), QDate(9999, 12, 31));
    picker.SetValue(QDate(2004, 10, 1));
    QCOMPARE(picker.text(), QStringLiteral("01.10.2004"));
    picker.SetMinDate(QDate(2004, 9, 1));
    // The day before the minimum date, the day before 1601, the day after 9999 and an invalid
    // date: each must fail and leave the value alone.
    const QList<QDate> refused = {QDate(2004, 8, 31), QDate(1600, 12, 31), QDate(10000, 1, 1), QDate()};
    for (const QDate &d : refused) {
        QVERIFY2(fails([&] { picker.SetValue(d); }), qPrintable(d.toString(Qt::ISODate)));
        QCOMPARE(picker.Value(), QDate(2004, 10, 1));
    }
    // The minimum date itself is allowed, as is the last day of 9999 below.
    picker.SetValue(QDate(2004, 9, 1));
    QCOMPARE(picker.Value(), QDate(2004, 9, 1));
    picker.SetValue(QDate(9999, 12, 31));
    QCOMPARE(picker.Value(), QDate(9999, 12, 31));
    QVERIFY(fails([&] { picker.SetMinDate(QDate(1600, 12, 31)); }));
    QCOMPARE(picker.MinDate(), QDate(2004, 9, 1));
}

void tst_controls::datePicker_minDateMovesValue()
{
    VbDatePicker picker;
    int changes = 0;
    connect(&picker, &VbDatePicker::Change, this, [&] { ++changes; });
    picker.SetValue(QDate(2004, 10, 1));
    // A minimum later than the value pulls the value up to it, without a Change. Lowering the
    // minimum afterwards does not bring the old value back.
    picker.SetMinDate(QDate(2004, 10, 15));
    QCOMPARE(picker.MinDate(), QDate(2004, 10, 15));
    QCOMPARE(picker.Value(), QDate(2004, 10, 15));
    picker.SetMinDate(QDate(2004, 1, 1));
    QCOMPARE(picker.Value(), QDate(2004, 10, 15));
    QCOMPARE(changes, 0);
}

void tst_controls::datePicker_changeOnlyFromUser()
{
    VbDatePicker picker;
    int changes = 0;
    connect(&picker, &VbDatePicker::Change, this, [&] { ++changes; });
    picker.SetValue(QDate(2004, 10, 1));
    QCOMPARE(changes, 0);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    // Keys act on the selected part of the date, so the day has to be selected before typing and
    // again before the Up key.
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&picker, QStringLiteral("15"));
    QCOMPARE(picker.Value(), QDate(2004, 10, 15));
    // Typing two digits may raise Change once or for each digit, so only a lower bound is checked.
    // The count is then kept so that the single Up key can be checked exactly.
    QVERIFY(changes >= 1);
    const int typed = changes;
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(picker.Value(), QDate(2004, 10, 16));
    QCOMPARE(changes, typed + 1);
    // From here on the date is changed by code, a new minimum that moves the value included, and
    // the count must not rise.
    picker.SetValue(QDate(2005, 1, 1));
    picker.SetMinDate(QDate(2005, 2, 1));
    QCOMPARE(changes, typed + 1);
}

// --- Message box ------------------------------------------------------------------------

void tst_controls::msgBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("press"); // a button's text, or a key: "Esc", "Enter", "Alt+J" ...
    QTest::addColumn<int>("result");
    // The ampersand marks the letter that Alt reaches, which the rows with Alt+J, Alt+N and Alt+A
    // rely on. The bars separate the buttons in the order they are expected from left to right.
    const QString yesNoCancel = QStringLiteral("&Ja|&Nein|&Abbrechen");
    QTest::newRow("16 OK") << 16 << int(QMessageBox::Critical) << "OK" << "OK" << 1;
    QTest::newRow("16 Escape") << 16 << int(QMessageBox::Critical) << "OK" << "Esc" << 1;
    QTest::newRow("16 Enter") << 16 << int(QMessageBox::Critical) << "OK" << "Enter" << 1;
    QTest::newRow("64 OK") << 64 << int(QMessageBox::Information) << "OK" << "OK" << 1;
    QTest::newRow("35 Ja") << 35 << int(QMessageBox::Question) << yesNoCancel << "&Ja" << 6;
    QTest::newRow("35 Nein") << 35 << int(QMessageBox::Question) << yesNoCancel << "&Nein" << 7;
    QTest::newRow("35 Abbrechen") << 35 << int(QMessageBox::Question) << yesNoCancel << "&Abbrechen" << 2;
    // With three buttons Escape answers like Abbrechen and Enter like Ja. With OK alone, above,
    // both give the one answer there is.
    QTest::newRow("35 Escape") << 35 << int(QMessageBox::Question) << yesNoCancel << "Esc" << 2;
    QTest::newRow("35 Enter") << 35 << int(QMessageBox::Question) << yesNoCancel << "Enter" << 6;
    QTest::newRow("35 Alt+J") << 35 << int(QMessageBox::Question) << yesNoCancel << "Alt+J" << 6;
    QTest::newRow("35 Alt+N") << 35 << int(QMessageBox::Question) << yesNoCancel << "Alt+N" << 7;
    QTest::newRow("35 Alt+A") << 35 << int(QMessageBox::Question) << yesNoCancel << "Alt+A" << 2;
}

void tst_controls::msgBox()
{
    QFETCH(int, style);
    QFETCH(int, icon);
    QFETCH(QString, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);
    QString seenTitle, seenText, seenButtons;
    int seenIcon = -1;
    // Registered before MsgBox is called, since that call returns only after the box has been
    // answered.
    whenModalShows<QMessageBox>([&](QMessageBox *box) {
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = int(box->icon());
        QList<QAbstractButton *> list = box->buttons();
        // buttons() does not list them in the order they are seen, so they are sorted by their
        // place on the screen.
        std::sort(list.begin(), list.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QAbstractButton *b : list)
            texts << b->text();
        seenButtons = texts.join('|');
        if (press == QLatin1String("Esc") || press == QLatin1String("Enter")) {
            QTest::keyClick(box, press == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        if (press.startsWith(QLatin1String("Alt+"))) {
            // The key goes where a person's would: to the box's focus widget.
            box->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(box));
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            // The letter follows "Alt+" at index 4. Qt's letter keys are numbered in alphabetical
            // order, so 'J' - 'A' = 9 steps from Key_A give Key_J.
            QTest::keyClick(target, Qt::Key(Qt::Key_A + (press.at(4).unicode() - 'A')), Qt::AltModifier);
            // A button's access key clicks it a moment later, as a person sees it pressed.
            if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 2000))
                box->reject(); // the key did nothing: end the box so the test goes on
            return;
        }
        for (QAbstractButton *b : list) {
            if (b->text() == press) {
                b->click();
                return;
            }
        }
        box->reject(); // no such button: end the box so the test goes on
    });
    const int answer = MsgBox(QStringLiteral("Erste Zeile\r\n\r\nDritte <b>Zeile</b>"), style, QStringLiteral("Frage"));
    QCOMPARE(answer, result);
    QCOMPARE(seenTitle, QStringLiteral("Frage"));
    // The box gets plain line feeds for CR LF, and the tags in the text arrive as they were
    // written.
    QCOMPARE(seenText, QStringLiteral("Erste Zeile\n\nDritte <b>Zeile</b>"));
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, buttons);
}

// --- File dialog --------------------------------------------------------------------------

void tst_controls::fileDialog_filter()
{
    CommonDialog dlg;
    // The filter alternates descriptions and patterns between bars, and each pair becomes one of
    // Qt's name filters. A description that names its pattern in brackets already is taken as it
    // is; otherwise the patterns are added in brackets, with spaces for the semicolons.
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    QCOMPARE(dlg.NameFilters(), QStringList({"Textdateien von PhoneMaster (*.TXT)"}));
    dlg.Filter = QStringLiteral("Listen|*.TXT;*.CSV|Alle Dateien (*.*)|*.*");
    QCOMPARE(dlg.NameFilters(), QStringList({"Listen (*.TXT *.CSV)", "Alle Dateien (*.*)"}));
}

void tst_controls::fileDialog_choosesLowerCaseFile()
{
    QTemporaryDir dir;
    // The filter says *.TXT in capitals, so the list must show both text files whatever their case
    // and leave out the log file.
    for (const char *name : {"anrufe.txt", "ALT.TXT", "notiz.log"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    CommonDialog dlg;
    dlg.DialogTitle = QStringLiteral("Textdatei zum Importieren wählen");
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    dlg.DefaultExt = QStringLiteral("txt");
    QString title, shownFilter;
    QStringList listed;
    whenModalShows<QFileDialog>([&](QFileDialog *fd) {
        title = fd->windowTitle();
        // These names belong to the widgets inside Qt's own file dialog. A dialog of the system
        // has no such children, and the lookup would give null.
        shownFilter = fd->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText();
        fd->setDirectory(dir.path());
        auto *view = fd->findChild<QListView *>(QStringLiteral("listView"));
        // The folder is read in the background.
        for (int i = 0; i < 500 && view->model()->rowCount(view->rootIndex()) < 2; ++i)
            QTest::qWait(10);
        // The loop above waits up to five seconds for two entries. This gives a file that should
        // not be listed time to appear too.
        QTest::qWait(50);
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
            listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
        // Typed without its extension: the default one is added.
        fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("anrufe"));
        // accept() is protected in QFileDialog; a call by name through the meta-object reaches it
        // all the same.
        QMetaObject::invokeMethod(fd, "accept");
    });
    dlg.ShowOpen();
    QCOMPARE(title, QStringLiteral("Textdatei zum Importieren wählen"));
    QCOMPARE(shownFilter, QStringLiteral("Textdateien von PhoneMaster (*.TXT)"));
    listed.sort();
    QCOMPARE(listed, QStringList({"ALT.TXT", "anrufe.txt"}));
    QCOMPARE(dlg.FileName, dir.filePath(QStringLiteral("anrufe.txt")));
}

void tst_controls::fileDialog_typedNameFindsFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("upper-case extension, as the device writes it")
        << QStringList{"NOVEMBER.TXT"} << "november" << "NOVEMBER.TXT";
    QTest::newRow("lower-case extension") << QStringList{"anrufe.txt"} << "anrufe" << "anrufe.txt";
    // With both spellings present the typed name fits neither exactly, so the order of preference
    // decides.
    QTest::newRow("both: the upper-case one") << QStringList{"both.txt", "both.TXT"} << "both" << "both.TXT";
    QTest::newRow("the name as typed first") << QStringList{"plain", "plain.TXT"} << "plain" << "plain";
    QTest::newRow("typed with its extension") << QStringList{"ALT.TXT"} << "ALT.TXT" << "ALT.TXT";
    QTest::newRow("typed with its extension, in another case") << QStringList{"ALT.TXT"} << "alt.txt" << "ALT.TXT";
    QTest::newRow("lower-case extension, upper-case name") << QStringList{"ALT.txt"} << "alt" << "ALT.txt";
}

// A name typed without its extension finds the file whatever the case of the
// extension, through the real dialog and through a responder alike.
void tst_controls::fileDialog_typedNameFindsFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
#ifdef Q_OS_WIN
    if (files.size() > 1 && files[0].compare(files[1], Qt::CaseInsensitive) == 0)
        QSKIP("Windows' file names have no case: both are one file");
    if (!typed.contains(QLatin1Char('.')) && files.contains(typed))
        QSKIP("the dialog adds the default extension to a name typed without one, as Windows' own does");
#endif
    QTemporaryDir dir;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    dlg.DefaultExt = QStringLiteral("txt");
    bool shown = false;
    whenModalShows<QFileDialog>([&](QFileDialog *fd) {
        shown = true;
        fd->setDirectory(dir.path());
        auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        edit->setText(typed);
        // A name the dialog does not find gets its warning, which is answered,
        // and the dialog then left: the test fails instead of waiting.
        QTimer::singleShot(0, fd, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
        });
        // accept() can open a warning that waits in its own event loop. The timer was set
        // beforehand so that it fires in that loop and closes the warning.
        QMetaObject::invokeMethod(fd, "accept");
        if (fd->isVisible())
            fd->reject();
    });
    dlg.ShowOpen();
    QVERIFY(shown);
    QF_COMPARE_PATH(dlg.FileName, dir.filePath(chosen));

    // A responder stands in for the dialog and returns the bare name. Finding the real file must
    // therefore happen after the answer, on a path that both share.
    CommonDialog::SetResponder([&](const CommonDialog &) { return dir.filePath(typed); });
    dlg.ShowOpen();
    CommonDialog::SetResponder({});
    QF_COMPARE_PATH(dlg.FileName, dir.filePath(chosen));
    // With no such file in any spelling, the default extension is added as it was given.
    QCOMPARE(dlg.TypedFile(dir.filePath(QStringLiteral("missing"))), dir.filePath(QStringLiteral("missing.txt")));
}

void tst_controls::fileDialog_cancel_leavesFileNameEmpty()
{
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    // An old name must not survive cancelling, or a caller that tests FileName would take it for a
    // choice.
    dlg.FileName = QStringLiteral("left over");
    whenModalShows<QFileDialog>([](QFileDialog *fd) { fd->reject(); });
    dlg.ShowOpen();
    QCOMPARE(dlg.FileName, QString());

    // The responder is handed the dialog's settings. DefaultExt was not set here, so it returns an
    // empty string, which counts as cancelled.
    CommonDialog::SetResponder([](const CommonDialog &d) { return d.DefaultExt.isEmpty() ? QString() : QStringLiteral("x"); });
    dlg.FileName = QStringLiteral("left over");
    dlg.ShowOpen();
    QCOMPARE(dlg.FileName, QString());
}

// Sizes and dates in the file list are German whatever the system's locale.
void tst_controls::fileDialog_speaksGerman()
{
    if (QLocale::system().language() == QLocale::German)
        QSKIP("the system's locale is German already");
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("ANRUFE.TXT")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4150 / 1024 is 4.05, which German writes with a comma, unlike English.
    f.write(QByteArray(4150, 'x'));
    f.close();
    const QDateTime stamp(QDate(2004, 12, 22), QTime(9, 41));
    // Opened a second time because writing would set the time anew, so the stamp has to come last.
    // ReadWrite keeps the content, where WriteOnly would empty the file and change its size.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    QString size, date;
    whenModalShows<QFileDialog>([&](QFileDialog *fd) {
        fd->setDirectory(dir.path());
        auto *view = fd->findChild<QTreeView *>(QStringLiteral("treeView"));
        for (int i = 0; i < 500 && view->model()->rowCount(view->rootIndex()) < 1; ++i)
            QTest::qWait(10);
        QTest::qWait(50);
        // In the file model column 1 is the size and column 3 the time of the last change.
        size = view->model()->index(0, 1, view->rootIndex()).data().toString();
        date = view->model()->index(0, 3, view->rootIndex()).data().toString();
        fd->reject();
    });
    dlg.ShowOpen();
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(size, QStringLiteral("4,05 KiB"));
    QCOMPARE(date, german.toString(stamp, QLocale::ShortFormat));
    QCOMPARE(date, QStringLiteral("22.12.04 09:41"));
}

// A dialog with an owner is let go once the program is back at its event
// loop: the caller has its answer at once, and no dialog stays behind.
void tst_controls::fileDialog_goesAfterUse_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("choose");
    QTest::newRow("open, chosen") << false << true;
    QTest::newRow("open, cancelled") << false << false;
    QTest::newRow("save, chosen") << true << true;
    QTest::newRow("save, cancelled") << true << false;
}

void tst_controls::fileDialog_goesAfterUse()
{
    QFETCH(bool, saving);
    QFETCH(bool, choose);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ANRUFE.TXT"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    dlg.DefaultExt = QStringLiteral("txt");
    // The second round uses the same owner and the same CommonDialog, to see that a dialog let go
    // in the first does not get in the way.
    for (int round = 0; round < 2; ++round) {
        dlg.FileName = QStringLiteral("left over");
        whenModalShows<QFileDialog>([&](QFileDialog *fd) {
            if (!choose) {
                fd->reject();
                return;
            }
            fd->setDirectory(dir.path());
            fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
            // Saving over the file asks first: the question is answered.
            QTimer::singleShot(0, fd, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                        yes->click();
                }
            });
            QMetaObject::invokeMethod(fd, "accept");
            if (fd->isVisible())
                fd->reject();
        });
        if (saving)
            dlg.ShowSave(&owner);
        else
            dlg.ShowOpen(&owner);
        QCOMPARE(dlg.FileName, choose ? file : QString());
        const QList<QFileDialog *> left = owner.findChildren<QFileDialog *>();
        // One hidden dialog may still be waiting for its deletion, but dialogs must not pile up or
        // stay visible.
        QVERIFY(left.size() <= 1);
        for (QFileDialog *fd : left)
            QVERIFY(!fd->isVisible());
        // A deferred deletion is carried out when control returns to the event loop, which a
        // running test does not do. Sending these events by hand stands for that return.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(owner.findChildren<QFileDialog *>().isEmpty());
    }
}

// The next dialog opens in the folder the last one was left in.
void tst_controls::fileDialog_opensInTheLastFolder()
{
    QTemporaryDir dir;
    // The temporary folder may be reached through a symbolic link. Both paths are compared in
    // canonical form, so that this makes no difference.
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString file = QDir(folder).filePath(QStringLiteral("NOVEMBER.TXT"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");
    dlg.DefaultExt = QStringLiteral("txt");
    whenModalShows<QFileDialog>([&](QFileDialog *fd) {
        fd->setDirectory(folder);
        fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("NOVEMBER.TXT"));
        QMetaObject::invokeMethod(fd, "accept");
        if (fd->isVisible())
            fd->reject();
    });
    dlg.ShowOpen(&owner);
    QCOMPARE(dlg.FileName, file);

    QString shown;
    whenModalShows<QFileDialog>([&](QFileDialog *fd) {
        shown = fd->directory().canonicalPath();
        fd->reject();
    });
    // Cleared so that the folder seen below cannot come from a name left over from the first
    // dialog.
    dlg.FileName.clear();
    dlg.ShowOpen(&owner);
    QCOMPARE(shown, folder);
    QCOMPARE(dlg.FileName, QString());
}

// --- Modal display ---------------------------------------------------------------------------

void tst_controls::showModal_returnsOnHide_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("dialog hidden") << true << false;
    QTest::newRow("dialog deleted inside") << true << true;
    QTest::newRow("window hidden") << false << false;
    QTest::newRow("window deleted inside") << false << true;
}

void tst_controls::showModal_returnsOnHide()
{
    QFETCH(bool, dialog);
    QFETCH(bool, destroy);
    QWidget owner;
    owner.show();
    // The QPointer turns null when the window is deleted, which tells the two kinds of ending
    // apart without touching the deleted window.
    QPointer<QWidget> window = dialog ? new QDialog : new QWidget(nullptr, Qt::Window);
    bool wasModal = false;
    QWidget *parent = nullptr;
    whenModalShows<QWidget>([&](QWidget *w) {
        wasModal = w == window && w->isModal();
        parent = w->parentWidget();
        // The window goes away while ShowModal is still waiting on it, so the call must end
        // without using it again.
        if (destroy)
            delete w;
        else
            w->hide();
    });
    ShowModal(window, &owner);
    QVERIFY(wasModal);
    // The window has become the owner's child, so one that was merely hidden is deleted together
    // with the owner at the end.
    QCOMPARE(parent, &owner);
    QCOMPARE(window.isNull(), destroy);
    if (window)
        QVERIFY(!window->isVisible());
}

void tst_controls::showModal_responderInsteadOfWaiting()
{
    QWidget owner;
    // Declared after the owner and therefore destroyed before it. ShowModal makes the dialog the
    // owner's child, and the other order would let the owner delete an object on the stack.
    QDialog dlg;
    QWidget *seen = nullptr;
    bool visible = false;
    // The responder runs with the window already visible and modal, so it sees what a user would,
    // and hiding the window ends the call.
    SetModalResponder([&](QWidget *w) {
        seen = w;
        visible = w->isVisible() && w->isModal();
        w->hide();
    });
    ShowModal(&dlg, &owner);
    QCOMPARE(seen, &dlg);
    QVERIFY(visible);
    QCOMPARE(dlg.parentWidget(), &owner);
}

// --- Check box and option button ----------------------------------------------------

void tst_controls::checkBoxClick_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("clicks");
    QTest::newRow("mouse click") << 0 << "mouse" << 1 << 1;
    // A click on a greyed box, value 2, checks it, while the toggle action below clears it. The
    // two ways are not interchangeable.
    QTest::newRow("mouse click on a greyed box") << 2 << "mouse" << 1 << 1;
    QTest::newRow("space key") << 1 << "space" << 0 << 1;
    QTest::newRow("toggle action, on") << 0 << "toggle" << 1 << 1;
    QTest::newRow("toggle action, off") << 1 << "toggle" << 0 << 1;
    QTest::newRow("toggle action on a greyed box") << 2 << "toggle" << 0 << 1;
    QTest::newRow("code, a new value") << 0 << "value 2" << 2 << 1;
    // Setting the value the box already has raises no Click. An option button behaves otherwise,
    // as its own table shows.
    QTest::newRow("code, the same value") << 1 << "value 1" << 1 << 0;
}

void tst_controls::checkBoxClick()
{
    // Every way of changing the value raises Click once; no change raises none.
    QFETCH(int, before);
    QFETCH(QString, way);
    QFETCH(int, after);
    QFETCH(int, clicks);
    QWidget window;
    window.resize(200, 100);
    VbCheckBox box(QStringLiteral("&Box"), &window);
    box.setGeometry(10, 10, 150, 25);
    // Done before the signal is connected, so setting the starting value is not counted.
    box.SetValue(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int count = 0;
    QList<int> seen;
    connect(&box, &VbCheckBox::Click, this, [&] {
        ++count;
        // Records the value as it is during the signal, to see that it was changed before Click
        // was raised and not after.
        seen << box.Value();
    });
    if (way == QLatin1String("mouse")) {
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2)); // on the indicator
    } else if (way == QLatin1String("space")) {
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Space);
    } else if (way == QLatin1String("toggle")) {
        accessibleToggle(&box);
    } else {
        // The digit at the end of "value 2" is the value to set.
        box.SetValue(way.back().digitValue());
    }
    QCOMPARE(box.Value(), after);
    QCOMPARE(count, clicks);
    // The step sees the new value.
    for (int v : seen)
        QCOMPARE(v, after);
}

void tst_controls::optionButtonClick_data()
{
    // Two options of one group; "a" is selected at first.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("bSelected");
    QTest::addColumn<int>("aClicks");
    QTest::addColumn<int>("bClicks");
    QTest::newRow("mouse click on b") << "mouse b" << true << 0 << 1;
    // A mouse click on the selected option raises Click again without changing anything, and so
    // does selecting it by code. The toggle action on it raises none.
    QTest::newRow("mouse click on the selected a") << "mouse a" << false << 1 << 0;
    QTest::newRow("arrow key from a to b") << "down" << true << 0 << 1;
    QTest::newRow("access key of b") << "alt b" << true << 0 << 1;
    QTest::newRow("toggle action on b") << "toggle b" << true << 0 << 1;
    QTest::newRow("toggle action on the selected a") << "toggle a" << false << 0 << 0;
    QTest::newRow("code selects b") << "select b" << true << 0 << 1;
    QTest::newRow("code selects the selected a") << "select a" << false << 1 << 0;
    QTest::newRow("code clears a") << "clear a" << false << 0 << 0;
}

void tst_controls::optionButtonClick()
{
    QFETCH(QString, way);
    QFETCH(bool, bSelected);
    QFETCH(int, aClicks);
    QFETCH(int, bClicks);
    QWidget window;
    window.resize(200, 100);
    VbOptionButton a(QStringLiteral("&a"), &window);
    VbOptionButton b(QStringLiteral("&b"), &window);
    a.setGeometry(10, 10, 150, 25);
    b.setGeometry(10, 40, 150, 25);
    a.SetValue(true);
    window.show();
    // The window must be active, not just exposed, for the focus and the access key to work.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    int countA = 0, countB = 0;
    connect(&a, &VbOptionButton::Click, this, [&] { ++countA; });
    connect(&b, &VbOptionButton::Click, this, [&] {
        ++countB;
        // Checks the state during the signal: b has to be selected by the time its Click is
        // raised.
        QVERIFY(b.isChecked());
    });
    // The last letter of the way names the button. "down" falls to b but does not use the target,
    // as its key goes to a.
    VbOptionButton *target = way.endsWith(QLatin1Char('a')) ? &a : &b;
    if (way.startsWith(QLatin1String("mouse"))) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
    } else if (way == QLatin1String("down")) {
        a.setFocus();
        QTest::keyClick(&a, Qt::Key_Down);
    } else if (way == QLatin1String("alt b")) {
        // Sent to the window, not to b, since an access key has to find its button from anywhere
        // in the window. The button may react a moment later, hence the waiting check.
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(b.isChecked());
    } else if (way.startsWith(QLatin1String("toggle"))) {
        accessibleToggle(target);
    } else if (way.startsWith(QLatin1String("select"))) {
        target->SetValue(true);
    } else {
        target->SetValue(false);
    }
    QCOMPARE(b.isChecked(), bSelected);
    QCOMPARE(countA, aClicks);
    QCOMPARE(countB, bClicks);
}

// The moc output is included after this because the class with Q_OBJECT is declared in this source
// file and not in a header.
QF_TEST_MAIN(tst_controls)
#include "tst_controls.moc"

