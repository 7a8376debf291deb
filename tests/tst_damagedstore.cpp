/*
 * Puts broken bytes, a named pipe, a link or a folder where the INI settings file belongs, then
 * starts frmMain and compares its tariff and options with the expected values. The store is
 * emptied before every row, and the damage has to be in place before frmMain is built. The last
 * test goes on to press OK in the options and expects one message and an untouched path.
 */
#include "qftest.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "namedpipe.h"
#include "settings/settingsstore.h"
#include "vb/msgbox.h"
#include "vb/optionbutton.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

// A damaged or hand-edited settings file never stops the program from starting:
// what cannot be read gives the value of a first start.
class tst_damagedstore : public QObject
{
    Q_OBJECT
private slots:
    // A skip in initTestCase skips the whole class, so no test below needs a check of its own.
    void initTestCase() { QF_SKIP_ON_WINDOWS("damages the INI store's file; Windows keeps the store in the registry"); }
    void init() { QfTest::ClearSettingsStore(); }
    void startsWithDefaults_data();
    void startsWithDefaults();
    void startsWithAHugeList();
    void storeThatIsNoFile_data();
    void storeThatIsNoFile();
};

namespace {

// Replaces the whole file. The file object closes at the end of the function, so the bytes are on
// disk before the caller builds frmMain.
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
    // 7919 is odd, so 256 steps in a row give each byte value once: 0, 239, 222, 205 and so on.
    // The 4096 bytes are the same in every run, which makes a failure repeatable.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xff);
    QTest::newRow("binary garbage") << binary << 120;
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') << 120;
    QTest::newRow("no sections, no keys") << QByteArray("this is not an ini file\n===\n[[[\n") << 120;
    // In the INI format of QSettings an unquoted comma makes a list, so BeginIgnore is no single
    // number either.
    QTest::newRow("values of the wrong type")
        << QByteArray("[%General]\nTarif=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)\nPhoneMaster=@ByteArray(COM9)\n"
                      "[Ignore]\nNoEinh=ja\nOutside=@Rect(1 2 3 4)\nShorter=7\nDoppelt=-1\nBeginIgnore=1,0\n")
        << 120;
    // Both numbers are above 32767, the largest signed 16-bit value.
    QTest::newRow("numbers out of range") << QByteArray("[%General]\nTarif=99999\n[Ignore]\nNoEinh=40000\n") << 120;
    // The one row that expects 240: a value that can still be read is kept although its section's
    // bracket is missing.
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
    // The four rules are expected to be on in every row, also where the file gives them values
    // such as "ja" or 40000.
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
    // The last item shows that the keys were taken in numeric order. Sorted as text, key 9999
    // would come last and the item would read 1009999.
    QCOMPARE(main.Options()->lstIgnore->item(19999)->text(), QStringLiteral("1019999"));
}

void tst_damagedstore::storeThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "link to pipe";
    // No link to a device here: Qt's own save, run as root, would put its file
    // in the device's place.
    QTest::newRow("folder") << "folder";
}

void tst_damagedstore::storeThatIsNoFile()
{
    // In the store file's place: the start takes the defaults without waiting,
    // and OK then says that it cannot save there.
    QFETCH(QString, kind);
    const QString folder = QfTest::settingsFolder() + QStringLiteral("/QuotaFon");
    const QString ini = folder + QStringLiteral("/QuotaFon.ini");
    QDir().mkpath(folder);
    std::unique_ptr<NamedPipe> pipe;
    // Matches both pipe kinds. "pipe" makes the pipe at the INI path itself; "link to pipe" makes
    // it beside that path, and the link is then put in the store's place.
    if (kind.endsWith(QLatin1String("pipe"))) {
        pipe = std::make_unique<NamedPipe>(kind == QLatin1String("pipe") ? ini : folder + QStringLiteral("/pipe"));
        QVERIFY(pipe->made());
    }
    if (kind == QLatin1String("link to pipe"))
        QVERIFY(QFile::link(folder + QStringLiteral("/pipe"), ini));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(ini));

    QStringList messages;
    // Collects each prompt and answers OK, so no message box waits for a user.
    SetMsgBoxResponder([&](const QString &prompt, int, const QString &) {
        messages << prompt;
        return int(vbOK);
    });
    {
        frmMain main;
        QCOMPARE(int(main.quotafon), 120);
        frmOptions *o = main.Options();
        for (VbCheckBox *box : {o->chkNoEinh, o->chkOutside, o->chkShorter, o->chkBegin})
            QCOMPARE(box->Value(), 1);
        QCOMPARE(o->txtShorter->text(), QStringLiteral("3"));
        // Reading the store directly returns the fallback, so the defaults above did not come from
        // a stored value.
        QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // Checked before OK is pressed; after the attempt to save, only opening for reading is
        // ruled out.
        if (pipe)
            QVERIFY2(!pipe->opened(), "the start opened the store's pipe");
        o->show();
        o->opt240->click();
        o->cmdOK->click();
        // The options stay open after the failed save.
        QVERIFY(o->isVisible());
    }
    SetMsgBoxResponder(nullptr);
    QCOMPARE(messages, QStringList{QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.")});
    if (pipe)
        QVERIFY2(!pipe->openedForReading(), "the store's pipe was opened");
    const QFileInfo after(ini);
    // isFile follows links, so a link is judged separately. A save that put a regular file in the
    // path's place would fail here, and one that replaced the link would fail in the next line.
    QVERIFY(!after.isFile() || after.isSymLink());
    QCOMPARE(after.isSymLink(), kind.startsWith(QLatin1String("link")));
}

QF_TEST_MAIN(tst_damagedstore)
#include "tst_damagedstore.moc"
