// A list that goes while the program runs gives its rows back with it; once the
// program's event loop has ended, a list that goes leaves its rows (the model
// and the row header) to the system. The order of the cases matters: the end
// of the program, once declared, lasts for the rest of the process.

#include "qftest.h"
#include "support/numberedrows.h"

#include "vb/listview.h"

#include <QHeaderView>
#include <QPointer>

#include <memory>

namespace {

std::unique_ptr<ListView> listOfRows(int rows)
{
    auto list = std::make_unique<ListView>();
    list->AddColumn(QStringLiteral("a"), QStringLiteral("A"), 1000);
    QfTest::AddNumberedRows(*list, rows);
    return list;
}

} // namespace

class tst_listend : public QObject
{
    Q_OBJECT
private slots:
    void runningProgramFreesRows();
    void programEndLeavesRows();
};

void tst_listend::runningProgramFreesRows()
{
    std::unique_ptr<ListView> list = listOfRows(5000);
    QCOMPARE(list->Count(), 5000);
    QPointer<QObject> model = list->model();
    QPointer<QHeaderView> rows = list->verticalHeader();
    list.reset();
    QVERIFY(model.isNull());
    QVERIFY(rows.isNull());
}

void tst_listend::programEndLeavesRows()
{
    std::unique_ptr<ListView> list = listOfRows(5000);
    QPointer<QObject> model = list->model();
    QPointer<QHeaderView> rows = list->verticalHeader();
    QPointer<QHeaderView> columns = list->header();
    ListView::LeaveRowsAtProgramEnd();
    list.reset();
    QVERIFY(!model.isNull());
    QVERIFY(!rows.isNull());
    QVERIFY(columns.isNull()); // the rest of the view goes as ever
    QCOMPARE(rows->count(), 5000);
}

QF_TEST_MAIN(tst_listend)
#include "tst_listend.moc"
