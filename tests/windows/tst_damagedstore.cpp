/*
 * Puts damaged, odd or oversized INI files where the program keeps its settings, starts the main
 * form on them and checks the values it took. The data methods pair the bytes with the values
 * expected from them, and small helpers locate, write and read back the store. The form loads
 * while it is built, so a test has to write the file first and needs a fresh frmMain to see what a
 * later start would read. Saving goes through the options form's OK button or SaveSettings, with a
 * responder standing in for the message box so that the text of a refusal can be checked.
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
#include <QSettings>

#include <memory>

// A damaged or hand-edited settings file never stops the program from starting:
// what cannot be read gives the value of a first start.
class tst_damagedstore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QF_SKIP_ON_WINDOWS("damages the INI store's file; Windows keeps the store in the registry"); }
    // QtTest runs this before every data row too, so no row sees the store an earlier one left.
    void init() { QfTest::ClearSettingsStore(); }
    void startsWithDefaults_data();
    void startsWithDefaults();
    void startsWithAHugeList();
    void storeThatIsNoFile_data();
    void storeThatIsNoFile();
    void handEditedFileSaves_data();
    void handEditedFileSaves();
    void boundsOfTheStore();
};

namespace {

QString storePath()
{
    return QfTest::settingsFolder() + QStringLiteral("/QuotaFon/QuotaFon.ini");
}

// A store that cannot be opened gives an empty array, the same as an empty file.
QByteArray readStore()
{
    QFile f(storePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const frmOptions &o)
{
    QStringList list;
    for (int i = 0; i < o.lstIgnore->count(); ++i)
        list << o.lstIgnore->item(i)->text();
    return list;
}

// Stays void because QVERIFY returns without a value. The file is closed when f goes out of scope,
// so the bytes are on hand before the caller builds its form.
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
    // The bytes are the same on every run. 7919 is odd, so each 256 steps go through all byte
    // values once, beginning 0, 239, 222; line ends, brackets and equals signs are therefore among
    // them.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xff);
    QTest::newRow("binary garbage") << binary << 120;
    // Size and fill character are given because a plain literal would end at its first NUL.
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') << 120;
    QTest::newRow("no sections, no keys") << QByteArray("this is not an ini file\n===\n[[[\n") << 120;
    // The doubled backslashes put single ones into the file, so it holds the text of a QSettings
    // variant and not raw bytes. Shorter=7 is a number but no checkbox state, and still has to
    // give 1.
    QTest::newRow("values of the wrong type")
        << QByteArray("[%General]\nTarif=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)\nPhoneMaster=@ByteArray(COM9)\n"
                      "[Ignore]\nNoEinh=ja\nOutside=@Rect(1 2 3 4)\nShorter=7\nDoppelt=-1\nBeginIgnore=1,0\n")
        << 120;
    QTest::newRow("numbers out of range") << QByteArray("[%General]\nTarif=99999\n[Ignore]\nNoEinh=40000\n") << 120;
    // A header without its bracket still opens its section: Tarif=240 counts, which makes this the
    // one row here that does not expect 120.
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
    // The last row also proves numeric order. Sorted as text, key 9999 would come last and row
    // 19999 would show 1009999 instead of 1019999.
    for (int k = 0; k < 20000; ++k)
        text += QByteArray::number(k) + '=' + QByteArray::number(1000000 + k) + '\n';
    writeStore(text);
    frmMain main;
    QCOMPARE(main.Options()->lstIgnore->count(), 20000);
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
    // Matches both pipe kinds. The plain one sits at the store's own path; for the link it lies
    // beside it under the name "pipe", and the store's path becomes the link. For the folder, pipe
    // stays null.
    if (kind.endsWith(QLatin1String("pipe"))) {
        pipe = std::make_unique<NamedPipe>(kind == QLatin1String("pipe") ? ini : folder + QStringLiteral("/pipe"));
        QVERIFY(pipe->made());
    }
    if (kind == QLatin1String("link to pipe"))
        QVERIFY(QFile::link(folder + QStringLiteral("/pipe"), ini));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(ini));

    QStringList messages;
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
        // The fallback "none" tells a missing value from one that merely equals the default, which
        // the checks on the form cannot do.
        QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // Opening a named pipe for reading normally blocks until a writer comes, so a start that
        // tried it could hang. Here no opening at all is allowed; after OK only opening for
        // reading is ruled out.
        if (pipe)
            QVERIFY2(!pipe->opened(), "the start opened the store's pipe");
        o->show();
        o->opt240->click();
        o->cmdOK->click();
        // A failed save leaves the options open; a successful one hides them, as
        // handEditedFileSaves checks.
        QVERIFY(o->isVisible());
    }
    SetMsgBoxResponder(nullptr);
    // A link to a pipe gets the pipe's reason, but the message names the link's path, not its
    // target.
    const QString reason = kind == QLatin1String("folder")
                             ? QStringLiteral("An der Stelle der Einstellungsdatei steht ein Ordner.")
                             : QStringLiteral("Die Einstellungsdatei ist eine benannte Pipe, keine gewöhnliche Datei.");
    QCOMPARE(messages, QStringList{QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n\n") + reason
                                   + QStringLiteral("\n\n") + ini});
    if (pipe)
        QVERIFY2(!pipe->openedForReading(), "the store's pipe was opened");
    // QFileInfo follows links for isFile. A save that had put a regular file in the place of the
    // pipe or folder fails the first check, and one that had replaced the link fails the second.
    const QFileInfo after(ini);
    QVERIFY(!after.isFile() || after.isSymLink());
    QCOMPARE(after.isSymLink(), kind.startsWith(QLatin1String("link")));
}

void tst_damagedstore::handEditedFileSaves_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tariff");
    QTest::addColumn<QString>("shorterThan");
    QTest::addColumn<QStringList>("list");
    const QStringList two{"0190", "0180"};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[%General]\nTarif=240\n[Ignore]\nShorterThan=4\n"
                                                   "0=0190\n1=0180\n")
                                     << 240 << "4" << two;
    // A carriage return left on a value would show here as "5\r" in the text field.
    QTest::newRow("CR LF") << QByteArray("[%General]\r\nTarif=360\r\n[Ignore]\r\nShorterThan=5\r\n0=0190\r\n"
                                         "1=0180\r\n")
                           << 360 << "5" << two;
    // With LF as the only line end this whole file would be a single line. It has no ShorterThan,
    // so the default 3 is expected.
    QTest::newRow("CR alone") << QByteArray("[%General]\rTarif=360\r[Ignore]\r0=0190\r1=0180\r") << 360 << "3"
                              << two;
    QTest::newRow("line without =") << QByteArray("[%General]\nTarif=240\nhier stand etwas\n[Ignore]\n0=0190\n"
                                                  "Notiz\n1=0180\n")
                                    << 240 << "3" << two;
    QTest::newRow("[Ignore without ]") << QByteArray("[%General]\nTarif=240\n[Ignore\n0=0190\n1=0180\n") << 240
                                       << "3" << two;
    // Keys under the empty section name belong neither to General nor to Ignore: 999 and "x" must
    // not turn up.
    QTest::newRow("[]") << QByteArray("[]\nTarif=999\n0=x\n[%General]\nTarif=240\n[Ignore]\n0=0190\n1=0180\n")
                        << 240 << "3" << two;
    // A xorshift generator with a fixed seed, so a failure can be repeated. The seed must not be
    // zero, since zero would only yield zeros, and the unsigned 32-bit type lets the shifts drop
    // their high bits.
    QByteArray noise;
    quint32 x = 2463534242u;
    for (int i = 0; i < 1024 * 1024; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        noise += char(x >> 24);
    }
    // The leading line break puts the header on a line of its own whatever the last noise byte is.
    // The readable part comes last, so this row needs MaxStoreBytes to be above one megabyte.
    QTest::newRow("a megabyte of noise")
        << noise + QByteArray("\n[%General]\nTarif=240\n[Ignore]\nShorterThan=4\n0=0190\n1=0180\n") << 240 << "4"
        << two;
    // The backslash is the user's; the next line is an entry of its own.
    QTest::newRow("line ending in a backslash") << QByteArray("[Ignore]\n0=0190\\\n1=0180\n2=0170\n") << 120
                                                << "3" << QStringList{"0190\\", "0180", "0170"};
    // The unclosed quote is dropped and ends with its line, so it does not swallow entry 1.
    QTest::newRow("an open quote") << QByteArray("[Ignore]\n0=\"0190\n1=0180\n") << 120 << "3"
                                   << QStringList{"0190", "0180"};
    // Backslashes stay as typed and "0,5" stays one text, although QSettings itself would read an
    // escape and a list there.
    QTest::newRow("byte-order mark and literal values")
        << QByteArray("\xEF\xBB\xBF[Ignore]\nShorterThan=C:\\Users\n0=C:\\x\n1=0,5\n") << 120 << "C:\\Users"
        << QStringList{"C:\\x", "0,5"};
}

void tst_damagedstore::handEditedFileSaves()
{
    // What can be read is read, and OK writes a clean file that reads back the same.
    QFETCH(QByteArray, file);
    QFETCH(int, tariff);
    QFETCH(QString, shorterThan);
    QFETCH(QStringList, list);
    writeStore(file);
    QStringList messages;
    SetMsgBoxResponder([&](const QString &prompt, int, const QString &) {
        messages << prompt;
        return int(vbOK);
    });
    QByteArray written;
    {
        frmMain main;
        frmOptions *o = main.Options();
        QCOMPARE(int(main.quotafon), tariff);
        QCOMPARE(o->txtShorter->text(), shorterThan);
        QCOMPARE(entries(*o), list);
        o->show();
        o->cmdOK->click();
        QCOMPARE(messages, QStringList());
        QVERIFY(!o->isVisible());
        written = readStore();
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!written.contains('\r'));
        // A second OK over the file just written writes it again, byte for byte.
        main.LoadSettings();
        o->show();
        o->cmdOK->click();
        QCOMPARE(messages, QStringList());
        QCOMPARE(readStore(), written);
    }
    SetMsgBoxResponder(nullptr);
    // Qt reads it as clean as well: the same values, no format error.
    QSettings qt(storePath(), QSettings::IniFormat);
    QCOMPARE(qt.status(), QSettings::NoError);
    // QSettings writes a group named General as [%General], because a plain [General] means keys
    // without a group. Tarif is expected even in rows whose file had none, so OK stores the
    // default 120 as well.
    QCOMPARE(qt.value(QStringLiteral("General/Tarif")).toString(), QString::number(tariff));
    QCOMPARE(qt.value(QStringLiteral("Ignore/ShorterThan")).toString(), shorterThan);
    for (int k = 0; k < list.size(); ++k)
        QCOMPARE(qt.value(QStringLiteral("Ignore/%1").arg(k)).toString(), list[k]);
    // The number after the last entry must be free, for example Ignore/2 after two entries;
    // otherwise a later start would list one too many.
    QVERIFY(!qt.contains(QStringLiteral("Ignore/%1").arg(list.size())));

    frmMain next;
    QCOMPARE(int(next.quotafon), tariff);
    QCOMPARE(next.Options()->txtShorter->text(), shorterThan);
    QCOMPARE(entries(*next.Options()), list);
}

void tst_damagedstore::boundsOfTheStore()
{
    // A line beyond the bound is passed over; a file beyond it is read up to
    // its last line within it.
    QByteArray text("[%General]\nTarif=240\n[Ignore]\n0=0190\n1=");
    // With its "1=" this line is two bytes over the bound. Entry 2 is then not listed although
    // ShorterThan after it is read: the list ends at the first missing number.
    text += QByteArray(MaxLineBytes, '7') + "\n2=0170\nShorterThan=4\n";
    const QByteArray filler = "x=" + QByteArray(100, 'y') + '\n';
    // Each filler line has 103 bytes, so Outside lands about 64 KiB before the bound. The second
    // loop ends just past it, which puts Doppelt wholly outside.
    while (text.size() < MaxStoreBytes - 64 * 1024)
        text += filler;
    text += "Outside=0\n";
    while (text.size() <= MaxStoreBytes)
        text += filler;
    text += "Doppelt=0\n";
    writeStore(text);
    {
        frmMain main;
        frmOptions *o = main.Options();
        QCOMPARE(int(main.quotafon), 240);
        QCOMPARE(entries(*o), QStringList{"0190"});
        QCOMPARE(o->txtShorter->text(), QStringLiteral("4"));
        QCOMPARE(o->chkOutside->Value(), 0);
        QCOMPARE(o->chkDoppelt->Value(), 1); // beyond the bound
        // What was read saves again, within the bound.
        main.SaveSettings();
        QVERIFY(readStore().size() <= MaxStoreBytes);
    }
    {
        frmMain next;
        QCOMPARE(int(next.quotafon), 240);
        QCOMPARE(next.Options()->chkOutside->Value(), 0);
    }
    // A value longer than a line may be is refused, with the reason.
    QFile::remove(storePath());
    QStringList messages;
    SetMsgBoxResponder([&](const QString &prompt, int, const QString &) {
        messages << prompt;
        return int(vbOK);
    });
    {
        frmMain main;
        frmOptions *o = main.Options();
        // The text alone is exactly as long as a line may be; the key in front of it takes the
        // line over. The list is empty after the store was removed, so the entry is number 0, as
        // the message says.
        o->lstIgnore->addItem(QString(MaxLineBytes, QLatin1Char('1')));
        o->show();
        o->cmdOK->click();
        QVERIFY(o->isVisible());
    }
    SetMsgBoxResponder(nullptr);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n\n"
                                                   "Der Wert „Ignore/0“ ist länger")),
             qPrintable(messages[0]));
    // The store was removed beforehand, so a file here would mean that the refused save had still
    // written something.
    QVERIFY(!QFile::exists(storePath()));
}

QF_TEST_MAIN(tst_damagedstore)
#include "tst_damagedstore.moc"
