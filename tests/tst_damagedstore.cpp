#include "qftest.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

// A damaged or hand-edited settings file never stops the program from starting:
// what cannot be read gives the value of a first start.
class tst_damagedstore : public QObject
{
    Q_OBJECT
private slots:
    void init() { QfTest::ClearSettingsStore(); }
    void startsWithDefaults_data();
    void startsWithDefaults();
    void startsWithAHugeList();
};

namespace {

void writeStore(const QByteArray &bytes)
{
    const QString folder = QfTest::settingsFolder() + QStringLiteral("/QuotaFon");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/QuotaFon.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

void tst_damagedstore::startsWithDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tariff");
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xff);
    QTest::newRow("binary garbage") << binary << 120;
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') << 120;
    QTest::newRow("no sections, no keys") << QByteArray("this is not an ini file\n===\n[[[\n") << 120;
    QTest::newRow("values of the wrong type")
        << QByteArray("[%General]\nTarif=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)\nPhoneMaster=@ByteArray(COM9)\n"
                      "[Ignore]\nNoEinh=ja\nOutside=@Rect(1 2 3 4)\nShorter=7\nDoppelt=-1\nBeginIgnore=1,0\n")
        << 120;
    QTest::newRow("numbers out of range") << QByteArray("[%General]\nTarif=99999\n[Ignore]\nNoEinh=40000\n") << 120;
    QTest::newRow("unterminated section") << QByteArray("[%General\nTarif=240\n[Ignore\n0=0190\n") << 240;
}

void tst_damagedstore::startsWithDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(int, tariff);
    writeStore(file);
    frmMain main;
    QCOMPARE(int(main.quotafon), tariff);
    frmOptions *o = main.Options();
    for (VbCheckBox *box : {o->chkNoEinh, o->chkOutside, o->chkShorter, o->chkBegin})
        QCOMPARE(box->Value(), 1);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
}

void tst_damagedstore::startsWithAHugeList()
{
    QByteArray text("[Ignore]\nShorterThan=3\n");
    for (int k = 0; k < 20000; ++k)
        text += QByteArray::number(k) + '=' + QByteArray::number(1000000 + k) + '\n';
    writeStore(text);
    frmMain main;
    QCOMPARE(main.Options()->lstIgnore->count(), 20000);
    QCOMPARE(main.Options()->lstIgnore->item(19999)->text(), QStringLiteral("1019999"));
}

QF_TEST_MAIN(tst_damagedstore)
#include "tst_damagedstore.moc"
