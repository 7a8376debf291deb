/*
 * Checks which days BetweenDates counts as inside a period, and the title, date text and dialog
 * flags that a new frmMain starts with.
 */
#include "qftest.h"

#include "frmMain.h"
#include "vbtext.h"

#include <QMenuBar>

class tst_main : public QObject
{
    Q_OBJECT
private slots:
    void betweenDates_data();
    void betweenDates();
    void caption();
};

void tst_main::betweenDates_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("check");
    // The result is -1 for inside and 0 for outside, so code that compares it with 1 would not
    // find a match.
    QTest::addColumn<int>("expected");
    const QDate d1(2004, 10, 1), d31(2004, 10, 31);
    // A period whose two ends are the same day contains nothing, not even that day, while both
    // ends of a longer period count as inside.
    QTest::newRow("same day, that day") << d1 << d1 << d1 << 0;
    QTest::newRow("same day, day before") << d1 << d1 << d1.addDays(-1) << 0;
    QTest::newRow("first day") << d1 << d31 << d1 << -1;
    QTest::newRow("last day") << d1 << d31 << d31 << -1;
    QTest::newRow("inside") << d1 << d31 << QDate(2004, 10, 15) << -1;
    QTest::newRow("day before") << d1 << d31 << QDate(2004, 9, 30) << 0;
    QTest::newRow("day after") << d1 << d31 << QDate(2004, 11, 1) << 0;
    // The ends are not swapped, so a day between them is still outside.
    QTest::newRow("reversed period") << d31 << d1 << QDate(2004, 10, 15) << 0;
}

void tst_main::betweenDates()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, check);
    QFETCH(int, expected);
    QCOMPARE(int(BetweenDates(von, bis, check)), expected);
}

void tst_main::caption()
{
    frmMain main;
    QCOMPARE(main.windowTitle(), QStringLiteral("quotafon total  1.0.4"));
    QCOMPARE(main.AppDatum, QStringLiteral("01.10.2004"));
    QCOMPARE(main.comdlgImportTxt.Flags, 16390);
}

QF_TEST_MAIN(tst_main)
#include "tst_main.moc"
