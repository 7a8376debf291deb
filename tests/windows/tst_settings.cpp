/*
 * Checks that the options written to the settings store come back unchanged, and that a save which
 * fails, is stopped or is cut short leaves the old state. Tests reach the store on three levels:
 * single values through WriteSetting and ReadSetting, grouped changes through ChangeSettings, and
 * whole forms through frmMain with its frmOptions. Many tests write the INI file by hand or bring
 * about a fault, act once, then compare both the raw file and a second frmMain that loads from
 * scratch. The store outlives a single test, so it is emptied before each one. Tests that depend
 * on the INI file or on POSIX calls are skipped on Windows.
 */
#include "qftest.h"
#include "storefaults.h"
#include "support/progress.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "settings/settingsstore.h"
#include "vb/backgroundwork.h"
#include "vb/checkbox.h"
#include "vb/error.h"
#include "vb/msgbox.h"
#include "vb/optionbutton.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/inotify.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

// The settings store and the load and save of the options state.
class tst_settings : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this slot by its name before each test function, and again before each data
    // row, so rows of one table do not see each other's values.
    void init();

    // QtTest pairs a slot named x_data with the test x by name alone and runs x once for each row.
    // Renaming one without the other leaves the test without its rows.
    void roundTrip_data();
    void roundTrip();
    void absentValueGivesDefault();
    void removeSetting();
    void handWrittenValue_data();
    void handWrittenValue();
    void storeLivesInOneIniFile();
    void listReadsAsEachKey_data();
    void listReadsAsEachKey();
    void writeListReplacesEveryNumberedKey_data();
    void writeListReplacesEveryNumberedKey();

    void load_data();
    void load();
    void loadPresetKeepsCustomText();
    void loadBeginIgnore();
    void loadSeesEveryChangeOfTheFile_data();
    void loadSeesEveryChangeOfTheFile();
    void saveWritesEveryValue();
    void saveShrinksList_data();
    void saveShrinksList();
    void saveFailsWhenStoreCannotBeWritten();
    void saveOnAFullDisk_data();
    void saveOnAFullDisk();
    void saveChangesTheFileOnce();
    void saveWhileLocked_data();
    void saveWhileLocked();
    void stoppedChangeLeavesTheStore_data();
    void stoppedChangeLeavesTheStore();
    void okStoppedByAbbrechen();
    void programWrittenTextsReadBack();
    void saveFailureSaysWhy_data();
    void saveFailureSaysWhy();
    void saveKeepsPermissions_data();
    void saveKeepsPermissions();
    void saveRemovesLeftovers();
    void relativeConfigHomeIsIgnored();
    void valueByValueChange_data();
    void valueByValueChange();
};

namespace {

// The tests build the path themselves instead of asking the store for it, so a store that moved
// its file would show up as a failure in the tests that read or edit the file directly.
QString iniPath()
{
    return QfTest::settingsFolder() + QStringLiteral("/QuotaFon/QuotaFon.ini");
}

// Replaces the whole file with exactly these bytes, creating the folder first because a cleared
// store need not have one. The function returns void because QVERIFY expands to a plain return.
// That return leaves this helper and not the calling test, although the test is still recorded as
// failed.
void writeIni(const QByteArray &text)
{
    QDir().mkpath(QfTest::settingsFolder() + QStringLiteral("/QuotaFon"));
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that compare
// contents before and after therefore save or write something first.
QByteArray readIni()
{
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the texts in display order without trimming or removing duplicates, so that blanks around
// an entry and repeated entries count in the comparisons.
QStringList listEntries(const frmOptions &o)
{
    QStringList entries;
    for (int i = 0; i < o.lstIgnore->count(); ++i)
        entries << o.lstIgnore->item(i)->text();
    return entries;
}

// Collects each checked button instead of stopping at the first. Two buttons checked together give
// "opt120+opt240", which equals no expected name, so broken exclusivity fails the test as well as
// a wrong choice.
QString selectedTariff(const frmOptions &o)
{
    QStringList names;
    if (o.opt120->isChecked()) names << QStringLiteral("opt120");
    if (o.opt240->isChecked()) names << QStringLiteral("opt240");
    if (o.opt360->isChecked()) names << QStringLiteral("opt360");
    if (o.optBenDef->isChecked()) names << QStringLiteral("optBenDef");
    return names.join(QLatin1Char('+'));
}

// Gives 1 to 5 for a single checked port, 0 for none and -1 for several. With COM2 and COM4
// checked, selected becomes 2 and then -1. A third checked button keeps it at -1, because -1
// counts as true in the condition.
int selectedPort(const frmOptions &o)
{
    const VbOptionButton *ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    int selected = 0;
    for (int n = 1; n <= 5; ++n)
        if (ports[n - 1]->isChecked())
            selected = selected ? -1 : n;
    return selected;
}

// Begin, Doppelt, NoEinh, Outside, Shorter.
QList<int> checkValues(const frmOptions &o)
{
    // Values are 0 for off, 1 for on and 2 for greyed. Expected lists throughout the tests follow
    // this order, so inserting a box here means changing those lists too.
    return {o.chkBegin->Value(), o.chkDoppelt->Value(), o.chkNoEinh->Value(), o.chkOutside->Value(),
            o.chkShorter->Value()};
}

// Picks keys by their first character only, so "01" or a number of twenty digits is included and a
// leftover of that kind is noticed. The order is that of text: "10" comes before "2".
QStringList numberedKeys()
{
    QStringList keys;
    for (const QString &k : SettingKeys(AppName, QStringLiteral("Ignore")))
        if (!k.isEmpty() && k.front().isDigit())
            keys << k;
    keys.sort();
    return keys;
}

} // namespace

void tst_settings::init()
{
    // A value left by the test before would be taken for a loaded one, and tests that expect
    // defaults would depend on the order in which they run.
    QfTest::ClearSettingsStore();
}

// The rows are texts that an INI file could misread: separators, quotes, escapes, and forms that
// Qt gives a meaning of their own, such as a leading @. Each has to come back character for
// character.
void tst_settings::roundTrip_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::newRow("General, number") << "General" << "240";
    QTest::newRow("Ignore, prefix") << "Ignore" << "0171";
    // Blanks at the ends survive when the program writes the value. In a hand-written line without
    // quotes they are trimmed, which the row "blanks trimmed" of handWrittenValue shows.
    QTest::newRow("blanks around") << "Ignore" << " 0171 ";
    QTest::newRow("comma") << "Ignore" << "0,5";
    QTest::newRow("comma in General") << "General" << "a,b";
    QTest::newRow("semicolon") << "Ignore" << "a;b";
    QTest::newRow("equals sign") << "Ignore" << "a=b";
    QTest::newRow("quotes") << "Ignore" << "\"x\"";
    QTest::newRow("backslash") << "Ignore" << "C:\\x\\0";
    QTest::newRow("leading at sign") << "Ignore" << "@Invalid()";
    QTest::newRow("umlauts and euro") << "Ignore" << "Straße €";
    QTest::newRow("tab and line end") << "Ignore" << "a\tb\r\nc";
    // An empty text is a stored value and not an absent one. The reading test passes a default, so
    // an empty value treated as absent would come back as "default".
    QTest::newRow("empty text") << "Ignore" << "";
    // For the store this is a text like any other. It ends the list only when the options are
    // loaded, see the load row "NoMoreEntries ends the list".
    QTest::newRow("the list's end mark") << "Ignore" << "NoMoreEntries";
}

void tst_settings::roundTrip()
{
    QFETCH(QString, section);
    QFETCH(QString, value);
    WriteSetting(AppName, section, QStringLiteral("k"), value);
    // The default differs from the value in each row, so a write that was lost cannot pass for a
    // successful one.
    QCOMPARE(ReadSetting(AppName, section, QStringLiteral("k"), QStringLiteral("default")), value);
    // A second write replaces the first.
    WriteSetting(AppName, section, QStringLiteral("k"), QStringLiteral("2"));
    QCOMPARE(ReadSetting(AppName, section, QStringLiteral("k")), QStringLiteral("2"));
}

void tst_settings::absentValueGivesDefault()
{
    // Nothing is stored yet at this point, so the whole store is absent. The calls below narrow it
    // down: a known section without the key, the key in a different section, and the key under a
    // different program name.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("120")),
             QStringLiteral("120"));
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("NoEinh"), QStringLiteral("0"));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("Outside"), QStringLiteral("1")),
             QStringLiteral("1"));
    // "NoEinh" has just been stored under Ignore. Getting "x" here shows that a key is looked up
    // together with its section.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("NoEinh"), QStringLiteral("x")),
             QStringLiteral("x"));
    QCOMPARE(ReadSetting(QStringLiteral("Other"), QStringLiteral("Ignore"), QStringLiteral("NoEinh"),
                         QStringLiteral("y")),
             QStringLiteral("y"));
    // Without a default argument the result is an empty text. QString compares null and empty as
    // equal, so this line does not tell the two apart.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("absent")), QString());
}

void tst_settings::removeSetting()
{
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"), QStringLiteral("0171"));
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("1"), QStringLiteral("0172"));
    RemoveSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"));
    // Removing "0" does not renumber the list: "1" keeps its key and its value. Code that removes
    // one entry of a list this way leaves a gap at which reading from "0" upwards stops.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"), QStringLiteral("gone")),
             QStringLiteral("gone"));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("1")), QStringLiteral("0172"));
    // Removing something absent throws VbError instead of passing silently, both for a key already
    // gone and for a section that was never there. Callers have to be ready for it.
    QVERIFY_THROWS_EXCEPTION(VbError, RemoveSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0")));
    QVERIFY_THROWS_EXCEPTION(VbError, RemoveSetting(AppName, QStringLiteral("Absent"), QStringLiteral("0")));

#ifndef Q_OS_WIN // the INI store's hand-written section
    // A value that a person wrote under [General] goes as well.
    writeIni("[General]\nTarif=500\n");
    RemoveSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("120")),
             QStringLiteral("120"));
#endif
}

// Covers files typed by a person or written by Qt. Qt keeps a group named General under
// [%General], because a plain [General] holds its keys without a group. The store reads both as
// the section General, along with lines that stand before any header.
void tst_settings::handWrittenValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Qt's own General") << QByteArray("[%General]\nTarif=500\n") << "General" << "Tarif" << "500";
    QTest::newRow("plain General") << QByteArray("[General]\nTarif=500\n") << "General" << "Tarif" << "500";
    QTest::newRow("no section header") << QByteArray("Tarif=240\n") << "General" << "Tarif" << "240";
    // When both spellings hold the key, [%General] wins: 240 is read and 500 is passed over. Here
    // it also stands later in the file.
    QTest::newRow("Qt's General wins") << QByteArray("[General]\nTarif=500\n[%General]\nTarif=240\n") << "General"
                                       << "Tarif" << "240";
    // Qt takes an unquoted comma as the separator of a string list, which converts to an empty
    // text. This store has to return the line as one text, "0,5", since a person would hardly
    // think of adding quotes.
    QTest::newRow("prefix with comma") << QByteArray("[Ignore]\n0=0,5\n") << "Ignore" << "0" << "0,5";
    QTest::newRow("ShorterThan with comma") << QByteArray("[Ignore]\nShorterThan=a,b\n") << "Ignore"
                                            << "ShorterThan" << "a,b";
    // The blank after the comma is part of the value. Splitting at commas and joining again would
    // turn "0, 5" into "0,5".
    QTest::newRow("comma and blank") << QByteArray("[Ignore]\n0=0, 5\n") << "Ignore" << "0" << "0, 5";
    QTest::newRow("quoted comma") << QByteArray("[Ignore]\n0=\"0,5\"\n") << "Ignore" << "0" << "0,5";
    QTest::newRow("CR LF lines") << QByteArray("[Ignore]\r\n0=1,2,3\r\n1=x\r\n") << "Ignore" << "0" << "1,2,3";
    QTest::newRow("blanks trimmed") << QByteArray("[Ignore]\n0 =  0171  \n") << "Ignore" << "0" << "0171";
    QTest::newRow("other section not read") << QByteArray("[Other]\n0=1,2\n[Ignore]\n0=3,4\n") << "Ignore" << "0"
                                            << "3,4";
    // Qt's own forms of other types are no texts of this store: taken as written.
    QTest::newRow("@Invalid()") << QByteArray("[Ignore]\n0=@Invalid()\n") << "Ignore" << "0" << "@Invalid()";
    QTest::newRow("@ByteArray") << QByteArray("[Ignore]\n0=@ByteArray(0190)\n") << "Ignore" << "0"
                                << "@ByteArray(0190)";
    QTest::newRow("@Rect in General") << QByteArray("[%General]\nTarif=@Rect(1 2 3 4)\n") << "General" << "Tarif"
                                      << "@Rect(1 2 3 4)";
    QTest::newRow("@String, Qt's form of a text") << QByteArray("[Ignore]\n0=@String(0190)\n") << "Ignore" << "0"
                                                  << "0190";
    QTest::newRow("doubled at sign, as Qt writes it") << QByteArray("[Ignore]\n0=@@x\n") << "Ignore" << "0" << "@x";
    // Backslashes: Qt's escapes count as such, any other backslash is a backslash.
    QTest::newRow("doubled backslash") << QByteArray("[Ignore]\n0=a\\\\b\n") << "Ignore" << "0" << "a\\b";
    QTest::newRow("Qt's escape of a tab") << QByteArray("[Ignore]\n0=a\\tb\n") << "Ignore" << "0" << "a\tb";
    // Neither \U nor \q is an escape Qt knows, so both backslashes stay and the path reads as
    // typed. In the row before, \t is a known escape and becomes a tab.
    QTest::newRow("unknown escape") << QByteArray("[Ignore]\n0=C:\\Users\\q\n") << "Ignore" << "0"
                                    << "C:\\Users\\q";
    // \x starts a character code only if a hexadecimal digit follows. In C:\x\0 a backslash
    // follows, so \x stays as it is, and so does \0 behind it.
    QTest::newRow("\\x without a digit") << QByteArray("[Ignore]\nShorterThan=C:\\x\\0\n") << "Ignore"
                                       << "ShorterThan" << "C:\\x\\0";
    QTest::newRow("backslash at the end") << QByteArray("[Ignore]\n0=0190\\\n") << "Ignore" << "0" << "0190\\";
}

void tst_settings::handWrittenValue()
{
    QF_SKIP_ON_WINDOWS("writes the INI store's file by hand");
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeIni(ini);
    // "default" is no row's expected text, so a key that the store did not recognise in the
    // hand-written file shows up as a mismatch.
    QCOMPARE(ReadSetting(AppName, section, key, QStringLiteral("default")), expected);
}

void tst_settings::storeLivesInOneIniFile()
{
    QF_SKIP_ON_WINDOWS("looks into the INI store's file; tst_registry looks into the registry");
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("240"));
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"), QStringLiteral("0,5"));
    const QByteArray ini = readIni();
    // The program writes General in Qt's own spelling, so QSettings finds the value under
    // General/Tarif too.
    QVERIFY2(ini.contains("[%General]\nTarif=240\n"), ini.constData());
    // The quotes matter: without them a reader built on QSettings would take 0,5 for a list of two
    // values.
    QVERIFY2(ini.contains("[Ignore]\n0=\"0,5\"\n"), ini.constData());

    // The program's own write replaces a hand-written [General] value instead of
    // leaving two of them in the file.
    writeIni("[General]\nTarif=500\nPhoneMaster=COM2\n");
    // One write to General touches both spellings: Tarif=500 has to be gone from the file, while
    // PhoneMaster, which was not written, still reads as COM2.
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("360"));
    QVERIFY2(!readIni().contains("Tarif=500"), readIni().constData());
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")), QStringLiteral("360"));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("PhoneMaster")), QStringLiteral("COM2"));
}

// The list of a section in one pass gives what reading "0", "1", ... one key
// at a time up to the first absent key gives.
void tst_settings::listReadsAsEachKey_data()
{
    // The rows hold what a single pass over the file could get wrong compared with separate
    // lookups: order, gaps, repeated lines, repeated sections and keys that merely look like
    // numbers.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("none") << QByteArray("[Ignore]\nNoEinh=1\n") << "Ignore" << QStringList();
    QTest::newRow("no section") << QByteArray() << "Ignore" << QStringList();
    QTest::newRow("in order") << QByteArray("[Ignore]\n0=a\n1=b\n2=c\n") << "Ignore" << QStringList{"a", "b", "c"};
    // Key 10 is present but 3 is not, so the list ends after three entries and "k" does not
    // appear.
    QTest::newRow("in any order") << QByteArray("[Ignore]\n10=k\n2=c\n0=a\n1=b\n") << "Ignore"
                                  << QStringList{"a", "b", "c"};
    // Keys are compared as text, so "01" is not position 1 and "00" is not position 0. Turning
    // keys into numbers first would put b or x into the list.
    QTest::newRow("leading zeros are other keys") << QByteArray("[Ignore]\n0=a\n01=b\n00=x\n1=c\n") << "Ignore"
                                                  << QStringList{"a", "c"};
    QTest::newRow("signs and blanks are other keys") << QByteArray("[Ignore]\n0=a\n+1=b\n1 x=y\n") << "Ignore"
                                                     << QStringList{"a"};
    // 99999999999 does not fit into 32 bits. It must neither wrap round to a small position nor
    // make the list grow to that length.
    QTest::newRow("a key of many digits") << QByteArray("[Ignore]\n0=a\n1=b\n99999999999=z\n") << "Ignore"
                                          << QStringList{"a", "b"};
    QTest::newRow("empty values count") << QByteArray("[Ignore]\n0=\n1=b\n") << "Ignore" << QStringList{"", "b"};
    QTest::newRow("another section's keys") << QByteArray("[Ignore]\n0=a\n[Other]\n1=b\n") << "Ignore"
                                            << QStringList{"a"};
    // Position 0 comes from the hand-written section, and position 1 from Qt's, which overrides x
    // with b. The list is put together from both before it is cut at the first gap.
    QTest::newRow("General, hand-written and Qt's") << QByteArray("[General]\n0=a\n1=x\n[%General]\n1=b\n")
                                                    << "General" << QStringList{"a", "b"};
    QTest::newRow("a key twice: the later line") << QByteArray("[Ignore]\n0=a\n1=b\n0=c\n") << "Ignore"
                                                 << QStringList{"c", "b"};
    // Both [Ignore] blocks count as one section. The second changes 0 from a to c and adds 2,
    // while 1 still comes from the first block, giving c, b, d. The 0 under [Other] stays out.
    QTest::newRow("a section twice") << QByteArray("[Ignore]\n0=a\n1=b\n[Other]\n0=x\n[Ignore]\n0=c\n2=d\n")
                                     << "Ignore" << QStringList{"c", "b", "d"};
    // 7 and 99 exceed the number of entries the file could hold without gaps. They lie behind the
    // gap at 3 and have to be dropped without disturbing 2, which follows them in the file.
    QTest::newRow("numbers beyond the file's lines") << QByteArray("[Ignore]\n0=a\n1=b\n7=h\n99=z\n2=c\n")
                                                     << "Ignore" << QStringList{"a", "b", "c"};
    QStringList eleven;
    QByteArray elevenIni("[Ignore]\nNoEinh=0\n+1=p\n");
    // The file gets the keys from 10 down to 0, while prepend builds the expected list from e0 to
    // e10. Eleven entries are needed so that sorting keys as text, with "10" before "2", would
    // give a wrong order.
    for (int k = 10; k >= 0; --k) {
        elevenIni += QByteArray::number(k) + "=e" + QByteArray::number(k) + "\n";
        eleven.prepend(QStringLiteral("e%1").arg(k));
    }
    QTest::newRow("eleven, backwards, among named keys") << elevenIni << "Ignore" << eleven;
}

void tst_settings::listReadsAsEachKey()
{
    QF_SKIP_ON_WINDOWS("reads the INI store's file as written by hand");
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QStringList, list);
    // An empty row leaves the file uncreated, so the row "no section" tests a store that does not
    // exist yet.
    if (!ini.isEmpty())
        writeIni(ini);
    QStringList oneByOne;
    const QString absent = QStringLiteral("<absent>");
    // The loop has no upper bound because the first absent key ends it. The marker "<absent>" is
    // used instead of an empty text because an empty value is a valid entry and has to count.
    for (int k = 0;; ++k) {
        const QString value = ReadSetting(AppName, section, QString::number(k), absent);
        if (value == absent)
            break;
        oneByOne << value;
    }
    // The slow way is checked against the row first. If it already differs, the row or ReadSetting
    // is at fault, and not the single pass compared next.
    QCOMPARE(oneByOne, list);
    SettingsStore store(AppName);
    QCOMPARE(store.List(section), list);
    if (section == QLatin1String("General"))
        return; // Qt reads [General] as no section
    // Every key of the section reads as Qt reads it.
    QSettings qt(iniPath(), QSettings::IniFormat);
    qt.beginGroup(section);
    // Qt and the store may return the keys in different orders, so both lists are sorted before
    // they are compared. Only the set of keys matters here.
    QStringList keys = SettingKeys(AppName, section), qtKeys = qt.childKeys();
    keys.sort();
    qtKeys.sort();
    QCOMPARE(keys, qtKeys);
    for (const QString &key : qtKeys)
        QCOMPARE(ReadSetting(AppName, section, key), qt.value(key).toString());
}

// A list written whole replaces every numbered key of its section, however
// many there were and wherever they stood, and leaves the other keys alone.
void tst_settings::writeListReplacesEveryNumberedKey_data()
{
    // Each row gives the file beforehand, the list to write and the keys that must be left. The
    // kept keys show which names count as positions.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("keys"); // the section's keys afterwards, sorted
    QStringList twelve;
    for (int k = 0; k < 12; ++k)
        twelve << QStringLiteral("0%1").arg(171 + k);
    // Sorted as text, "10" and "11" come before "2", and names come after digits. The test sorts
    // what it finds in the same way.
    QStringList twelveKeys{"0", "1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9", "NoEinh"};
    QTest::newRow("into an empty store") << QByteArray() << "Ignore" << QStringList{"a", "b"}
                                         << QStringList{"0", "1"};
    QTest::newRow("a longer list, twelve keys") << QByteArray("[Ignore]\nNoEinh=0\n0=x\n") << "Ignore" << twelve
                                                << twelveKeys;
    // The old keys 1, 2, 10 and 1025 all have to go, although 10 and 1025 lie behind a gap.
    // Removing upwards from the new end until the first absent key would leave them behind.
    QTest::newRow("a shorter list") << QByteArray("[Ignore]\n0=a\n1=b\n2=c\n10=k\n1025=z\nShorter=0\n")
                                    << "Ignore" << QStringList{"y"} << QStringList{"0", "Shorter"};
    QTest::newRow("none") << QByteArray("[Ignore]\n0=a\n1=b\n") << "Ignore" << QStringList() << QStringList();
    // "01", "+1" and "-x" stay because they are no plain position numbers. The key of twenty nines
    // goes although it is too large for 64 bits, so recognising a number cannot rest on converting
    // it to an integer. The new list adds "0".
    QTest::newRow("keys that are no positions stay")
        << QByteArray("[Ignore]\n0=a\n01=b\n+1=c\n-x=d\n99999999999999999999=e\n") << "Ignore"
        << QStringList{"n"} << QStringList{"+1", "-x", "0", "01"};
    QTest::newRow("another section stays") << QByteArray("[Other]\n0=a\n[Ignore]\n0=b\n") << "Ignore"
                                           << QStringList{"c", "d"} << QStringList{"0", "1"};
    QTest::newRow("General, hand-written keys go too") << QByteArray("[General]\n0=a\n5=f\nTarif=240\n")
                                                       << "General" << QStringList{"b"}
                                                       << QStringList{"0", "Tarif"};
}

void tst_settings::writeListReplacesEveryNumberedKey()
{
    QF_SKIP_ON_WINDOWS("reads the INI store's file back");
    QFETCH(QByteArray, ini);
    QFETCH(QString, section);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, keys);
    if (!ini.isEmpty())
        writeIni(ini);
    // WriteList runs inside one ChangeSettings call, so the removals and the new entries take
    // effect together. The lambda captures by reference, and the results are looked at after the
    // call has returned.
    ChangeSettings(AppName, [&](SettingsChange &change) { change.WriteList(section, entries); });
    QStringList found = SettingKeys(AppName, section);
    found.sort();
    QCOMPARE(found, keys);
    SettingsStore store(AppName);
    QCOMPARE(store.List(section), entries);
    // The key 0 in Other has to survive a list written to a different section. In rows without
    // [Other], reading gives "-", which shows that the write did not create it there.
    if (section != QLatin1String("Other"))
        QCOMPARE(ReadSetting(AppName, QStringLiteral("Other"), QStringLiteral("0"), QStringLiteral("-")),
                 QString::fromLatin1(ini.contains("[Other]") ? "a" : "-"));
}

// Each row states the complete form after loading, defaults included, so a bad value in one key
// that disturbed another field would be noticed. The defaults are tariff 120, COM1, all five boxes
// on and "3" for the digit count.
void tst_settings::load_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("quotafon");
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<int>("port");
    QTest::addColumn<QList<int>>("checks"); // Begin, Doppelt, NoEinh, Outside, Shorter
    QTest::addColumn<QString>("shorterThan");
    QTest::addColumn<QStringList>("list");

    const QList<int> allOn{1, 1, 1, 1, 1};
    QTest::newRow("empty store") << QByteArray() << 120 << "opt120" << "" << 1 << allOn << "3" << QStringList();
    // A tariff other than 120, 240 and 360 selects the custom button and puts the number into its
    // text field. For the three presets the field stays empty.
    QTest::newRow("Tarif 500") << QByteArray("[%General]\nTarif=500\n") << 500 << "optBenDef" << "500" << 1
                               << allOn << "3" << QStringList();
    QTest::newRow("Tarif 240") << QByteArray("[%General]\nTarif=240\n") << 240 << "opt240" << "" << 1 << allOn
                               << "3" << QStringList();
    QTest::newRow("Tarif 360, hand-written General")
        << QByteArray("[General]\nTarif=360\nPhoneMaster=COM4\n") << 360 << "opt360" << "" << 4 << allOn << "3"
        << QStringList();
    QTest::newRow("Tarif -5") << QByteArray("[%General]\nTarif=-5\n") << -5 << "optBenDef" << "-5" << 1 << allOn
                              << "3" << QStringList();
    QTest::newRow("COM3") << QByteArray("[%General]\nPhoneMaster=COM3\n") << 120 << "opt120" << "" << 3 << allOn
                          << "3" << QStringList();
    // Port names are compared with their case: "com3" is not recognised and gives COM1, just like
    // a port that has no button, such as COM7 below.
    QTest::newRow("com3 in lower case") << QByteArray("[%General]\nPhoneMaster=com3\n") << 120 << "opt120" << ""
                                        << 1 << allOn << "3" << QStringList();
    QTest::newRow("COM7") << QByteArray("[%General]\nPhoneMaster=COM7\n") << 120 << "opt120" << "" << 1 << allOn
                          << "3" << QStringList();
    QTest::newRow("all off") << QByteArray("[Ignore]\nBeginIgnore=0\nDoppelt=0\nNoEinh=0\nOutside=0\nShorter=0\n")
                             << 120 << "opt120" << "" << 1 << QList<int>{0, 0, 0, 0, 0} << "3" << QStringList();
    QTest::newRow("value 2") << QByteArray("[Ignore]\nBeginIgnore=2\nDoppelt=2\nNoEinh=2\nOutside=2\nShorter=2\n")
                             << 120 << "opt120" << "" << 1 << QList<int>{2, 2, 2, 2, 2} << "3" << QStringList();
    // A repeated entry is kept. " 0172 " loses its blanks only because it was typed without
    // quotes.
    QTest::newRow("list") << QByteArray("[Ignore]\n0=0171\n1= 0172 \n2=0,5\n3=0171\n") << 120 << "opt120" << ""
                          << 1 << allOn << "3" << QStringList{"0171", "0172", "0,5", "0171"};
    QTest::newRow("gap after 1") << QByteArray("[Ignore]\n0=a\n1=b\n3=d\n") << 120 << "opt120" << "" << 1 << allOn
                                 << "3" << QStringList{"a", "b"};
    QTest::newRow("no 0") << QByteArray("[Ignore]\n1=b\n") << 120 << "opt120" << "" << 1 << allOn << "3"
                          << QStringList();
    QTest::newRow("NoMoreEntries ends the list") << QByteArray("[Ignore]\n0=a\n1=NoMoreEntries\n2=c\n") << 120
                                                 << "opt120" << "" << 1 << allOn << "3" << QStringList{"a"};
    QTest::newRow("ShorterThan abc") << QByteArray("[Ignore]\nShorterThan=abc\n") << 120 << "opt120" << "" << 1
                                     << allOn << "abc" << QStringList();
    QTest::newRow("ShorterThan empty") << QByteArray("[Ignore]\nShorterThan=\n") << 120 << "opt120" << "" << 1
                                       << allOn << "" << QStringList();
    // A damaged store must not stop the start: each bad value gives its key's default.
    QTest::newRow("bad Tarif text") << QByteArray("[%General]\nTarif=viel\n") << 120 << "opt120" << "" << 1
                                    << allOn << "3" << QStringList();
    // 40000 is refused and gives 120, whereas 500 and even -5 are taken as they are. The limit
    // concerns what the tariff value can hold and not whether it makes sense.
    QTest::newRow("Tarif too large") << QByteArray("[%General]\nTarif=40000\n") << 120 << "opt120" << "" << 1
                                     << allOn << "3" << QStringList();
    QTest::newRow("Tarif empty") << QByteArray("[%General]\nTarif=\n") << 120 << "opt120" << "" << 1 << allOn
                                 << "3" << QStringList();
    // "ja", 3, -1 and an empty text are no states of a check box, so those boxes get their default
    // 1. Shorter=0 is valid and still counts, which shows that one bad key does not spoil its
    // neighbours.
    QTest::newRow("bad check texts")
        << QByteArray("[Ignore]\nBeginIgnore=ja\nDoppelt=3\nNoEinh=-1\nOutside=\nShorter=0\n") << 120 << "opt120"
        << "" << 1 << QList<int>{1, 1, 1, 1, 0} << "3" << QStringList();
    // "0,4" is accepted as a number with a decimal comma and gives 0. If it were refused, the box
    // would show its default 1.
    QTest::newRow("check value with comma") << QByteArray("[Ignore]\nNoEinh=0,4\n") << 120 << "opt120" << "" << 1
                                            << QList<int>{1, 1, 0, 1, 1} << "3" << QStringList();
    // Not an empty prefix, which would grey every call.
    QTest::newRow("hand-written @Invalid() prefix") << QByteArray("[Ignore]\n0=@Invalid()\n1=0190\n") << 120
                                                    << "opt120" << "" << 1 << allOn << "3"
                                                    << QStringList{"@Invalid()", "0190"};
}

void tst_settings::load()
{
    QF_SKIP_ON_WINDOWS("writes the INI store's file by hand; tst_registry writes the registry's values");
    QFETCH(QByteArray, ini);
    QFETCH(int, quotafon);
    QFETCH(QString, tariff);
    QFETCH(QString, custom);
    QFETCH(int, port);
    QFETCH(QList<int>, checks);
    QFETCH(QString, shorterThan);
    QFETCH(QStringList, list);
    if (!ini.isEmpty())
        writeIni(ini);

    // Constructing frmMain already loads the store, so the file has to be in place before this
    // line. Later changes need a call of LoadSettings.
    frmMain main;
    frmOptions &o = *main.Options();
    QCOMPARE(int(main.quotafon), quotafon);
    QCOMPARE(selectedTariff(o), tariff);
    QCOMPARE(o.txtQuotafon->text(), custom);
    QCOMPARE(selectedPort(o), port);
    QCOMPARE(checkValues(o), checks);
    QCOMPARE(o.txtShorter->text(), shorterThan);
    QCOMPARE(listEntries(o), list);
    // The Value of a check box and its Qt state are set by different code, so both are compared: 2
    // has to appear as partially checked, and not just as some value other than 0.
    QCOMPARE(o.chkBegin->checkState(), checks[0] == 2 ? Qt::PartiallyChecked : checks[0] ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(o.chkNoEinh->checkState(), checks[2] == 2 ? Qt::PartiallyChecked : checks[2] ? Qt::Checked : Qt::Unchecked);
    // The switches follow the check boxes; a greyed one leaves them as they were.
    QCOMPARE(o.lstIgnore->isEnabled(), checks[0] != 0);
    // The button stays enabled even with BeginIgnore at 0. The load itself disables only the list,
    // while the buttons follow the click step, which does not run when the value stays the same.
    QCOMPARE(o.cmdAdd->isEnabled(), true);
    // "Shorter" = "0" at start-up changes nothing, so its click step never runs:
    // the digit count stays enabled, as it was created.
    QVERIFY(o.txtShorter->isEnabled());
    QVERIFY(!o.isVisible());
}

// Loading a preset switches the tariff and the button but does not clear the custom field, so a
// number the user typed is still there when the custom button is chosen again.
void tst_settings::loadPresetKeepsCustomText()
{
    frmMain main;
    frmOptions &o = *main.Options();
    o.txtQuotafon->setText(QStringLiteral("777"));
    // Typing into the field takes effect at once, without OK or a save. This also makes sure that
    // the 240 checked below really comes from the load.
    QCOMPARE(int(main.quotafon), 777);
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("240"));
    main.LoadSettings();
    QCOMPARE(selectedTariff(o), QStringLiteral("opt240"));
    QCOMPARE(o.txtQuotafon->text(), QStringLiteral("777"));
    QCOMPARE(int(main.quotafon), 240);
}

void tst_settings::loadBeginIgnore()
{
    QF_SKIP_ON_WINDOWS("writes the INI store's file by hand");
    // "0" at start-up: the box was unchecked already, so its click step does not
    // run and only the list is disabled.
    writeIni("[Ignore]\nBeginIgnore=0\n");
    frmMain main;
    frmOptions &o = *main.Options();
    QVERIFY(!o.lstIgnore->isEnabled());
    QVERIFY(o.cmdAdd->isEnabled());
    QVERIFY(o.cmdDel->isEnabled());

    // "1" later: the value changes, and the click step enables all three.
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("BeginIgnore"), QStringLiteral("1"));
    main.LoadSettings();
    QVERIFY(o.lstIgnore->isEnabled());

    // Switched off by the user, then "0" loaded: no change, no step, all stay off.
    o.chkBegin->click();
    QCOMPARE(o.chkBegin->Value(), 0);
    QVERIFY(!o.cmdAdd->isEnabled());
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("BeginIgnore"), QStringLiteral("0"));
    main.LoadSettings();
    QVERIFY(!o.lstIgnore->isEnabled());
    QVERIFY(!o.cmdAdd->isEnabled());
    QVERIFY(!o.cmdDel->isEnabled());
}

// Each load shows what the file holds now, however it was changed since the
// load before: in its place with the size and the times it had, replaced by
// another file, only touched, removed. The program's own save comes first or not.
void tst_settings::loadSeesEveryChangeOfTheFile_data()
{
    // Guards against a load that trusts something remembered, such as size or times, instead of
    // the contents. Each edit is run with and without a save before it, since a save could leave
    // such knowledge behind too.
    QTest::addColumn<bool>("savedFirst");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("quotafon");
    QTest::addColumn<QStringList>("list");

    const QStringList edited{"0191", "0180"};
    for (const bool saved : {false, true}) {
        const char *const first = saved ? "after a save: " : "";
        QTest::addRow("%sin place, same size and times", first) << saved << "in place" << 360 << edited;
        QTest::addRow("%sreplaced, same size and times", first) << saved << "replaced" << 360 << edited;
        // Touching changes the times but no values, so the load must give the old state and not
        // fall back to defaults.
        QTest::addRow("%sonly touched", first) << saved << "touched" << 240 << QStringList{"0190", "0180"};
        QTest::addRow("%sa longer list", first) << saved << "longer" << 240 << QStringList{"0190", "0180", "0170"};
        QTest::addRow("%sremoved", first) << saved << "removed" << 120 << QStringList();
        // A folder in the place of the file reads like an absent store: loading gives defaults and
        // does not throw. Saving is different, see saveFailsWhenStoreCannotBeWritten.
        QTest::addRow("%sa folder in its place", first) << saved << "folder" << 120 << QStringList();
    }
}

void tst_settings::loadSeesEveryChangeOfTheFile()
{
    QF_SKIP_ON_WINDOWS("edits the INI store's file with POSIX times");
#ifndef Q_OS_WIN
    QFETCH(bool, savedFirst);
    QFETCH(QString, edit);
    QFETCH(int, quotafon);
    QFETCH(QStringList, list);

    writeIni("[%General]\nTarif=240\n\n[Ignore]\n0=0190\n1=0180\n");
    frmMain main;
    frmOptions &o = *main.Options();
    QCOMPARE(listEntries(o), (QStringList{"0190", "0180"}));
    if (savedFirst)
        main.SaveSettings();
    // A load directly before the edit makes sure that whatever could be remembered belongs to the
    // file as it is now. The edit is then the one thing that changed before the next load.
    main.LoadSettings();

    const QByteArray path = QFile::encodeName(iniPath());
    struct stat before;
    QCOMPARE(::stat(path.constData(), &before), 0);
    // Access and modification time are kept to the nanosecond, so they can be put back after the
    // edit.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QByteArray bytes = readIni();
    // QByteArray::replace does nothing when the text is not found. Without this check a save that
    // wrote the values in another form would make "changed" equal to the old bytes, and the edit
    // would be none.
    QVERIFY(bytes.contains("Tarif=240") && bytes.contains("0=0190"));
    // Both replacements exchange texts of equal length, 240 for 360 and 0190 for 0191. That keeps
    // the size of the file the same, which the rows "in place" and "replaced" depend on.
    const QByteArray changed = QByteArray(bytes).replace("Tarif=240", "Tarif=360").replace("0=0190", "0=0191");
    if (edit == QLatin1String("in place")) {
        // Truncating and rewriting keeps the inode. The write sets a new modification time, so the
        // old times have to be put back afterwards and not before.
        writeIni(changed);
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    } else if (edit == QLatin1String("replaced")) {
        const QByteArray other = path + ".other";
        QFile f(QString::fromLocal8Bit(other));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(changed);
        f.close();
        // The times are set on the new file before it is renamed, as rename carries them along.
        // Both files exist at the same moment, so their inode numbers differ.
        QCOMPARE(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
        QCOMPARE(::rename(other.constData(), path.constData()), 0);
    } else if (edit == QLatin1String("touched")) {
        // A null pointer in place of the times sets both of them to now.
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), nullptr, 0), 0);
    } else if (edit == QLatin1String("longer")) {
        // The line is appended at the end of the file, so it belongs to the list only if [Ignore]
        // is the last section there. That has to hold for the hand-written file and for the saved
        // one.
        writeIni(bytes + "2=0170\n");
    } else {
        QVERIFY(QFile::remove(iniPath()));
        if (edit == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(iniPath()));
    }
    struct stat after;
    // Checks the edit itself: size and modification time have to match to the nanosecond, and the
    // inode has to be kept or changed as the row says. Otherwise the row would pass without
    // testing its case.
    if (edit == QLatin1String("in place") || edit == QLatin1String("replaced")) {
        QCOMPARE(::stat(path.constData(), &after), 0);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(after.st_ino == before.st_ino, edit == QLatin1String("in place"));
    }

    main.LoadSettings();
    QCOMPARE(int(main.quotafon), quotafon);
    QCOMPARE(listEntries(o), list);
    // A start of its own reads the same.
    frmMain next;
    QCOMPARE(int(next.quotafon), quotafon);
    QCOMPARE(listEntries(*next.Options()), list);
#endif
}

void tst_settings::saveWritesEveryValue()
{
    frmMain main;
    frmOptions &o = *main.Options();
    // The values differ from the defaults in several fields, while BeginIgnore and Shorter are
    // left alone. The save has to write those two as well, each with its 1.
    o.opt360->click();
    o.optCom3->SetValue(true);
    o.chkNoEinh->SetValue(0);
    o.chkOutside->SetValue(2);
    o.chkDoppelt->SetValue(0);
    o.txtShorter->setText(QStringLiteral("abc"));
    // The blanks around the entry are deliberate: they have to survive the save and the load that
    // follows.
    o.lstIgnore->addItem(QStringLiteral(" 0171 "));
    main.SaveSettings();

    const QString G = QStringLiteral("General"), I = QStringLiteral("Ignore");
    QCOMPARE(ReadSetting(AppName, G, QStringLiteral("Tarif")), QStringLiteral("360"));
    QCOMPARE(ReadSetting(AppName, G, QStringLiteral("PhoneMaster")), QStringLiteral("COM3"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("NoEinh")), QStringLiteral("0"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("Outside")), QStringLiteral("2"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("Shorter")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("Doppelt")), QStringLiteral("0"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("BeginIgnore")), QStringLiteral("1"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("ShorterThan")), QStringLiteral("abc"));
    QCOMPARE(ReadSetting(AppName, I, QStringLiteral("0")), QStringLiteral(" 0171 "));

    // And a fresh start reads back what was saved.
    frmMain next;
    frmOptions &n = *next.Options();
    QCOMPARE(int(next.quotafon), 360);
    QCOMPARE(selectedTariff(n), QStringLiteral("opt360"));
    QCOMPARE(selectedPort(n), 3);
    QCOMPARE(checkValues(n), (QList<int>{1, 0, 0, 2, 1}));
    QCOMPARE(n.txtShorter->text(), QStringLiteral("abc"));
    QCOMPARE(listEntries(n), QStringList{QStringLiteral(" 0171 ")});
}

void tst_settings::saveShrinksList_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::newRow("five, then two") << QByteArray() << QStringList{"01", "02", "03", "04", "05"}
                                    << QStringList{"0171", "0,5"};
    QTest::newRow("five, then none") << QByteArray() << QStringList{"01", "02", "03", "04", "05"} << QStringList();
    QTest::newRow("none") << QByteArray() << QStringList() << QStringList();
    // Left over by a longer list or written by hand: every numbered key goes.
    QTest::newRow("keys beyond 1024") << QByteArray("[Ignore]\n0=a\n1024=b\n1025=c\n99999999999999999999=d\n")
                                      << QStringList{"x"} << QStringList{"y", "z"};
}

// Saves twice from the same window, so the second save has to remove what the first one wrote. A
// surplus key left behind would bring old entries back as soon as the list grew up to it.
void tst_settings::saveShrinksList()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    if (!ini.isEmpty())
        writeIni(ini);
    frmMain main;
    frmOptions &o = *main.Options();
    // The row with hand-written keys has already loaded "a" into the list box, so it is emptied
    // before the entries of the row go in.
    o.lstIgnore->clear();
    o.lstIgnore->addItems(first);
    main.SaveSettings();
    o.lstIgnore->clear();
    o.lstIgnore->addItems(second);
    main.SaveSettings();

    // The expected keys are built in number order, while numberedKeys sorts them as text. The two
    // agree as long as a row has at most ten entries, so a longer row would need sorting here.
    QStringList expectedKeys;
    for (int k = 0; k < second.size(); ++k)
        expectedKeys << QString::number(k);
    QCOMPARE(numberedKeys(), expectedKeys);
    // The named keys stay.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("ShorterThan")), QStringLiteral("3"));

    frmMain next;
    QCOMPARE(listEntries(*next.Options()), second);
}

void tst_settings::saveFailsWhenStoreCannotBeWritten()
{
    QF_SKIP_ON_WINDOWS("puts a folder where the INI file goes; tst_registry makes the key read-only");
    frmMain main;
    // A folder where the file should be: no one, root included, can write it.
    QDir().mkpath(iniPath());
    QVERIFY_THROWS_EXCEPTION(VbError, main.SaveSettings());
    QVERIFY_THROWS_EXCEPTION(VbError, WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"),
                                                   QStringLiteral("x")));
    // The folder is removed again so that it does not stand in the way of the tests that follow.
    QDir(iniPath()).removeRecursively();
}

namespace {

// Every key of the store with its text.
QMap<QString, QString> storedState()
{
    // Keys are joined with their section, as in "Ignore/0", because the same key name may occur in
    // both. Only General and Ignore are read, the two sections that the options use.
    QMap<QString, QString> state;
    for (const QString &section : {QStringLiteral("General"), QStringLiteral("Ignore")})
        for (const QString &key : SettingKeys(AppName, section))
            state.insert(section + QLatin1Char('/') + key, ReadSetting(AppName, section, key));
    return state;
}

// Gives distinct entries of eight digits: prefixes(2, 500) is "01900500" and "01900501". Different
// start numbers make lists that share few or no entries, so an old list is not mistaken for a new
// one.
QStringList prefixes(int count, int from = 0)
{
    QStringList list;
    for (int k = from; k < from + count; ++k)
        list << QStringLiteral("0190%1").arg(k, 4, 10, QLatin1Char('0'));
    return list;
}

} // namespace

// The two faults differ in kind: one limits the size of a single file, the other fills the file
// system that holds the store.
void tst_settings::saveOnAFullDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("file size limit") << "limit";
    QTest::newRow("tmpfs with one free block") << "tmpfs";
}

void tst_settings::saveOnAFullDisk()
{
    QF_SKIP_ON_WINDOWS("fills the INI store's file system");
    QFETCH(QString, fault);
    std::unique_ptr<QfTest::SmallFileSystem> disk;
    if (fault == QLatin1String("tmpfs")) {
        // The small file system is put over the store's folder before the window is built, so the
        // first save already lands on it. Where it cannot be set up, the row is skipped with the
        // reason.
        disk = std::make_unique<QfTest::SmallFileSystem>(QfTest::settingsFolder() + QStringLiteral("/QuotaFon"));
        if (!disk->error().isEmpty())
            QSKIP(qPrintable(disk->error()));
    }
    frmMain main;
    frmOptions &o = *main.Options();
    o.opt240->click();
    o.optCom2->SetValue(true);
    o.chkNoEinh->SetValue(0);
    o.chkDoppelt->SetValue(2);
    o.txtShorter->setText(QStringLiteral("4"));
    o.lstIgnore->addItems(prefixes(20));
    main.SaveSettings();
    const QByteArray before = readIni();
    const QMap<QString, QString> stored = storedState();
    // Eight named values, namely Tarif, PhoneMaster, NoEinh, Outside, Shorter, Doppelt,
    // BeginIgnore and ShorterThan, plus twenty list entries. A new option that is saved changes
    // this number.
    QCOMPARE(stored.size(), 8 + 20);

    // A larger state that does not fit any more.
    o.opt360->click();
    o.chkOutside->SetValue(0);
    o.lstIgnore->clear();
    // A line such as "0=01900500" takes at least eleven bytes, so a thousand entries need more
    // than 11000. That exceeds both the 4096 bytes left on the small disk and the 64 bytes allowed
    // beyond the old file.
    o.lstIgnore->addItems(prefixes(1000, 500));
    bool failed = false;
    {
        // The limit lives in this block only. It has to be lifted before the checks below, so that
        // they describe the store and not the fault.
        std::unique_ptr<QfTest::FileSizeLimit> limit;
        if (disk) {
            QVERIFY(disk->fillLeaving(4096));
        } else {
            limit = std::make_unique<QfTest::FileSizeLimit>(before.size() + 64);
            QVERIFY(limit->active());
        }
        try {
            main.SaveSettings();
        } catch (const VbError &) {
            failed = true;
        }
    }
    QVERIFY2(failed, "a save that did not reach the disk was reported as done");
    // Compared byte for byte: a failed save may not even rewrite the old values in a different
    // order. It follows that the new state cannot be written over the old file directly.
    QCOMPARE(readIni(), before);
    QCOMPARE(storedState(), stored); // no setting lost

    frmMain next;
    frmOptions &n = *next.Options();
    QCOMPARE(int(next.quotafon), 240);
    QCOMPARE(selectedPort(n), 2);
    QCOMPARE(checkValues(n), (QList<int>{1, 2, 0, 1, 1}));
    QCOMPARE(n.txtShorter->text(), QStringLiteral("4"));
    QCOMPARE(listEntries(n), prefixes(20));
}

void tst_settings::saveChangesTheFileOnce()
{
    QF_SKIP_ON_WINDOWS("watches the INI store's folder with inotify");
#ifndef Q_OS_WIN
    // The first save creates the folder and the file. The watch needs the folder to exist, and the
    // second save has to replace a file instead of creating one.
    frmMain main;
    frmOptions &o = *main.Options();
    o.lstIgnore->addItems(prefixes(100));
    main.SaveSettings();
    o.opt360->click();
    o.chkShorter->SetValue(0);
    o.lstIgnore->clear();
    o.lstIgnore->addItems(prefixes(50, 7));

    // Non-blocking, so the read loop further down ends with an error result once no events are
    // left, instead of waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The folder is watched and not the file, because a watch on a file follows its inode and
    // would lose sight of the name when another file is renamed over it.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(iniPath()).path()).constData(),
                              IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE
                                  | IN_ATTRIB)
            >= 0);
    main.SaveSettings();
    int replaced = 0;
    QStringList touched;
    // The buffer is read as inotify_event records, so it needs their alignment. It has room for
    // many events, as the save may also create, write and remove other files in the folder.
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            // Events for the folder itself carry no name, so len is 0 and the name must not be
            // read. Events for other names, such as a lock or a new file, are passed over.
            if (e->len && QFile::decodeName(e->name) == QLatin1String("QuotaFon.ini")) {
                if (e->mask & IN_MOVED_TO)
                    ++replaced;
                else
                    touched << QString::number(e->mask, 16);
            }
            // Records vary in length: a header and then the name with its padding, both counted by
            // len. Stepping by the header size alone would land in the middle of a name.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    // One step from the old complete state to the new one: nothing between to
    // be read by another instance, or left behind by a kill.
    QCOMPARE(touched, QStringList());
    // Exactly one move onto the name: none would mean that the file was not replaced, and two that
    // the save went through an intermediate state.
    QCOMPARE(replaced, 1);
    frmMain next;
    QCOMPARE(int(next.quotafon), 360);
    QCOMPARE(next.Options()->chkShorter->Value(), 0);
    QCOMPARE(listEntries(*next.Options()), prefixes(50, 7));
#endif
}

void tst_settings::saveWhileLocked_data()
{
#ifndef Q_OS_WIN
    // The holder is passed as an int and turned back into the enum in the test. "held" says
    // whether the lock still counts, and with it whether the save has to fail.
    QTest::addColumn<int>("holder");
    QTest::addColumn<bool>("held");
    QTest::newRow("another instance is saving") << int(QfTest::LockHolder::LiveProcess) << true;
    QTest::newRow("left by an instance that ended") << int(QfTest::LockHolder::EndedProcess) << false;
    // A container where the program always runs as the first process: the lock
    // of a killed earlier run names this process.
    QTest::newRow("left by an earlier process of this number") << int(QfTest::LockHolder::ThisProcess) << false;
#endif
}

void tst_settings::saveWhileLocked()
{
    QF_SKIP_ON_WINDOWS("holds the INI store's lock file");
#ifndef Q_OS_WIN
    QFETCH(int, holder);
    QFETCH(bool, held);
    frmMain main;
    frmOptions &o = *main.Options();
    o.opt240->click();
    main.SaveSettings();
    const QByteArray before = readIni();
    o.opt360->click();

    // Made after the first save, which needs the lock itself, and kept until the end of the test.
    // The option is changed before it, so the second save has something new to write.
    const QfTest::ForeignLock lock(iniPath() + QStringLiteral(".lock"), QfTest::LockHolder(holder));
    QVERIFY(lock.made());
    bool failed = false;
    try {
        main.SaveSettings();
    } catch (const VbError &) {
        failed = true;
    }
    QCOMPARE(failed, held);
    // A lock that counts leaves the file byte for byte as it was. A stale one is taken over, and
    // the save has to remove it afterwards, or each later save would meet it again.
    if (held)
        QCOMPARE(readIni(), before);
    else
        QVERIFY(!QFile::exists(iniPath() + QStringLiteral(".lock")));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")),
             held ? QStringLiteral("240") : QStringLiteral("360"));
#endif
}

void tst_settings::stoppedChangeLeavesTheStore_data()
{
    QTest::addColumn<bool>("stopInside");
    QTest::newRow("asked before the change began") << false;
    QTest::newRow("asked while the values changed") << true;
}

// A change given up on before it took effect leaves every value, and leaves
// nothing beside the store.
void tst_settings::stoppedChangeLeavesTheStore()
{
    QFETCH(bool, stopInside);
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("240"));
    const QByteArray before = readIni();
    // In the first row the flag is set from the start, and in the second it is false until the
    // change function sets it. Atomic, since ChangeSettings reads it through the pointer while the
    // change is under way.
    std::atomic<bool> stop{!stopInside};
    bool stopped = false;
    try {
        ChangeSettings(
            AppName,
            [&](SettingsChange &store) {
                store.WriteList(QStringLiteral("Ignore"), prefixes(50));
                store.Write(QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("360"));
                // Set after the last write, at the latest moment the function can choose. The
                // change must therefore look at the flag once more after the function returns and
                // before anything takes effect.
                stop = true;
            },
            &stop);
    } catch (const SettingsChangeStopped &) {
        // A stop has an exception type of its own, so callers can tell it from a failure, which is
        // a VbError, and show no message for it.
        stopped = true;
    }
    QVERIFY(stopped);
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")), QStringLiteral("240"));
    QCOMPARE(SettingKeys(AppName, QStringLiteral("Ignore")), QStringList());
#ifndef Q_OS_WIN
    QCOMPARE(readIni(), before);
    const QString folder = QFileInfo(iniPath()).path();
    // Hidden files are listed too, because files that a save puts beside the store may start with
    // a dot. Neither a lock nor a half-written file may be left.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"QuotaFon.ini"});
#else
    Q_UNUSED(before);
#endif
}

// Abbrechen while the save waits for another instance's lock ends the save at
// once, with no message: the store and the window stay as they were. Once the
// lock is free, OK saves and hides the window.
void tst_settings::okStoppedByAbbrechen()
{
    QF_SKIP_ON_WINDOWS("holds the INI store's lock file");
#ifndef Q_OS_WIN
    QStringList messages;
    // Answers each message box at once, so that an unexpected one is recorded instead of blocking
    // the test. The list has to stay empty, as giving up on request is no error.
    SetMsgBoxResponder([&](const QString &prompt, int, const QString &) {
        messages << prompt;
        return int(vbOK);
    });
    frmMain main;
    frmOptions &o = *main.Options();
    o.opt240->click();
    main.SaveSettings();
    const QByteArray before = readIni();
    o.show();
    o.opt360->click();

    QStringList captions;
    {
        // Answers the progress window as soon as it appears by clicking Abbrechen. It is created
        // before the lock and so destroyed after it, which covers the whole time in which the save
        // can wait.
        const QfTest::ProgressAnswered answered([&](frmFortschritt &w) {
            captions << w.windowTitle() + QLatin1Char('|') + w.lblText->text();
            w.cmdAbbrechen->click();
        });
        const QfTest::ForeignLock lock(iniPath() + QStringLiteral(".lock"), QfTest::LockHolder::LiveProcess);
        QVERIFY(lock.made());
        // The click runs the whole save and returns once it has been stopped. The window must
        // still be open then, with opt360 chosen but not stored.
        o.cmdOK->click();
    }
    // One entry means that the progress window appeared once, with this title and text.
    QCOMPARE(captions, QStringList{"Programmeinstellungen|Die Einstellungen werden gespeichert..."});
    QCOMPARE(messages, QStringList());
    QVERIFY(o.isVisible());
    QCOMPARE(readIni(), before);

    // The block above has ended, so the lock is gone. The same window saves this time, which shows
    // that the earlier stop is not remembered.
    o.cmdOK->click();
    // The responder refers to the local list of messages, so it has to be removed before the test
    // function ends.
    SetMsgBoxResponder(nullptr);
    QCOMPARE(messages, QStringList());
    QVERIFY(!o.isVisible());
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")), QStringLiteral("360"));
#endif
}

void tst_settings::programWrittenTextsReadBack()
{
    // Whatever the program writes reads back as it was: blanks, quotes, commas,
    // backslashes, a leading @, control characters, NUL, non-Latin characters.
    const QStringList pieces{" ",  ",",      ";",  "=",   "\"",  "\\", "@",      "\t",        "\r",  "\n",
                             "a",  "Z",      "0",  "9",   "x",   "f",  "ä",      "€",         "\u0085", "\u00a0",
                             "\\x", "\\0",   "@Invalid()", "@ByteArray(", ")", "#", "[", "]", "%", "\x7f"};
    QStringList texts{"@", "@@", "\\", " a", "a ", "\\\\", "@String(x)", QString(QChar(0)) + "12", QString(QChar(1))};
    texts << QString::fromUtf8("\xF0\x9F\x93\x9E"); // a character beyond 16 bits
    // The seed is a constant, so every run builds the same texts and a failure can be repeated.
    QRandomGenerator random(20261222);
    while (texts.size() < 400) {
        QString t;
        // The upper bound of bounded is exclusive, so each text consists of one to seven pieces.
        // Equal texts may occur and are kept.
        for (int n = random.bounded(1, 8); n > 0; --n)
            t += pieces[random.bounded(pieces.size())];
        texts << t;
    }
    frmMain main;
    frmOptions &o = *main.Options();
    o.lstIgnore->addItems(texts);
    o.txtShorter->setText(texts[random.bounded(texts.size())]);
    main.SaveSettings();

    frmMain next;
    QCOMPARE(listEntries(*next.Options()), texts);
    QCOMPARE(next.Options()->txtShorter->text(), o.txtShorter->text());
#ifndef Q_OS_WIN
    // The INI file the program writes itself, against Qt's reader and writer
    // (Windows keeps the store in the registry, through Qt).
    {
        // Qt reads the program's file as the program does: no format error, the same texts.
        QSettings qt(iniPath(), QSettings::IniFormat);
        QCOMPARE(qt.status(), QSettings::NoError);
        for (int k = 0; k < texts.size(); ++k)
            QCOMPARE(qt.value(QStringLiteral("Ignore/%1").arg(k)).toString(), texts[k]);
    }
    {
        // And the program reads Qt's file (an earlier version's) as Qt does.
        QFile::remove(iniPath());
        QSettings qt(iniPath(), QSettings::IniFormat);
        for (int k = 0; k < texts.size(); ++k)
            qt.setValue(QStringLiteral("Ignore/%1").arg(k), texts[k]);
        qt.setValue(QStringLiteral("General/Tarif"), QStringLiteral("360"));
        // QSettings writes with a delay. sync forces the file out now, so that the status checked
        // next covers the writing as well.
        qt.sync();
        QCOMPARE(qt.status(), QSettings::NoError);
    }
    frmMain fromQt;
    QCOMPARE(listEntries(*fromQt.Options()), texts);
    QCOMPARE(int(fromQt.quotafon), 360);
#endif
    // The first forty are the ten special texts from above and thirty random ones. Each goes
    // through a complete write and read of its own, this time in the section General.
    for (const QString &t : texts.first(40)) {
        WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("k"), t);
        QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("k")), t);
    }
}

void tst_settings::saveFailureSaysWhy_data()
{
#ifndef Q_OS_WIN
    // The message ends with the reason and the place, as a pattern.
    QTest::addColumn<QString>("fault");
    const QString folder = QfTest::settingsFolder() + QStringLiteral("/QuotaFon");
    // Paths contain dots and perhaps other characters with a meaning in a pattern, so they are
    // escaped before they become part of one.
    const QString lock = QRegularExpression::escape(iniPath() + QStringLiteral(".lock"));
    const QString ini = QRegularExpression::escape(iniPath());
    QTest::addColumn<QString>("pattern");
    // Permission bits do not stop root, so for root the expected reason is a medium that is
    // read-only, and for other users the lacking right to write. Only the first part of the
    // pattern takes the folder through arg.
    QTest::newRow("folder not writable")
        << "read-only folder"
        << (geteuid() == 0 ? QStringLiteral("Der Ordner „%1“ liegt auf einem schreibgeschützten Datenträger\\.")
                           : QStringLiteral("In den Ordner „%1“ darf nicht geschrieben werden\\."))
                   .arg(QRegularExpression::escape(folder))
               + QStringLiteral("\n\n") + ini;
    QTest::newRow("full disk") << "full" << QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei\\.\n\n") + ini;
    // The message names the program and process holding the lock. The process number and the
    // computer differ between runs, so the pattern asks only for a number without a leading zero
    // and some text after it.
    QTest::newRow("another instance holds the lock")
        << "live lock"
        << QStringLiteral("Ein anderes Programm \\(tst_settings, Prozess [1-9][0-9]* auf .+\\) speichert gerade die "
                          "Einstellungen\\.\n\n")
               + lock;
    QTest::newRow("lock is a folder") << "lock folder"
                                      << QStringLiteral("An der Stelle der Sperrdatei steht ein Ordner\\.\n\n") + lock;
    QTest::newRow("lock of another user")
        << "lock of another user"
        << QStringLiteral("Die Sperrdatei gehört einem anderen Benutzer \\(Benutzernummer 65534\\)\\.\n\n") + lock;
    QTest::newRow("store is a folder") << "store folder"
                                       << QStringLiteral("An der Stelle der Einstellungsdatei steht ein Ordner\\.\n\n")
                                              + ini;
#endif
}

void tst_settings::saveFailureSaysWhy()
{
    QF_SKIP_ON_WINDOWS("makes the INI store's folder, disk and lock fail; tst_registry makes the key read-only");
#ifndef Q_OS_WIN
    QFETCH(QString, fault);
    QFETCH(QString, pattern);
    QStringList messages;
    // Keeps the texts for comparison and answers OK, since the save reports its failure through a
    // message box that would otherwise wait for a user.
    SetMsgBoxResponder([&](const QString &prompt, int, const QString &) {
        messages << prompt;
        return int(vbOK);
    });
    const QString lockName = iniPath() + QStringLiteral(".lock");
    frmMain main;
    frmOptions &o = *main.Options();
    o.opt240->click();
    main.SaveSettings();
    const QByteArray before = readIni();
    o.show();
    o.opt360->click();
    // Two hundred entries make the new state far larger than the old file plus 64 bytes, which the
    // row with the size limit needs. The other rows fail for their own reasons.
    o.lstIgnore->addItems(prefixes(200));
    {
        // One of the three at most is filled, depending on the row. They undo their fault when the
        // block ends, also when a check returns early, and before the old file is read again.
        std::unique_ptr<QfTest::ReadOnlyFolder> readOnly;
        std::unique_ptr<QfTest::FileSizeLimit> limit;
        std::unique_ptr<QfTest::ForeignLock> lock;
        if (fault == QLatin1String("read-only folder")) {
            readOnly = std::make_unique<QfTest::ReadOnlyFolder>(QFileInfo(iniPath()).path());
            if (!readOnly->error().isEmpty())
                QSKIP(qPrintable(readOnly->error()));
        } else if (fault == QLatin1String("full")) {
            limit = std::make_unique<QfTest::FileSizeLimit>(before.size() + 64);
            QVERIFY(limit->active());
        } else if (fault == QLatin1String("live lock")) {
            lock = std::make_unique<QfTest::ForeignLock>(lockName, QfTest::LockHolder::LiveProcess);
            QVERIFY(lock->made());
        } else if (fault == QLatin1String("lock folder")) {
            QVERIFY(QDir().mkpath(lockName));
        } else if (fault == QLatin1String("lock of another user")) {
            if (geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            // The lock names a process that has ended, which a save would normally take over, see
            // saveWhileLocked. Only the foreign owner set below makes it fail, so the row tests
            // the owner and nothing else.
            lock = std::make_unique<QfTest::ForeignLock>(lockName, QfTest::LockHolder::EndedProcess);
            QVERIFY(lock->made());
            QCOMPARE(::chown(QFile::encodeName(lockName).constData(), 65534, 65534), 0);
        } else if (fault == QLatin1String("store folder")) {
            // The file has to go first, as a folder cannot be created under a name that is in use.
            // For the same reason this row has no old contents to compare at the end.
            QVERIFY(QFile::remove(iniPath()));
            QVERIFY(QDir().mkpath(iniPath()));
        }
        o.cmdOK->click();
        QDir(lockName).removeRecursively();
    }
    SetMsgBoxResponder(nullptr);
    // After a failure the window stays open with the user's choices, so that OK can be tried
    // again, and the reason is given in one message and not in several.
    QVERIFY(o.isVisible());
    QCOMPARE(messages.size(), 1);
    // \A and \z tie the pattern to the whole message, so additional text before the reason or
    // after the path fails the test.
    const QRegularExpression expected(
        QStringLiteral("\\ADie Einstellungen konnten nicht gespeichert werden\\.\n\n") + pattern + QStringLiteral("\\z"));
    QVERIFY2(expected.match(messages[0]).hasMatch(), qPrintable(messages[0]));
    if (fault != QLatin1String("store folder"))
        QCOMPARE(readIni(), before);
#endif
}

void tst_settings::saveKeepsPermissions_data()
{
#ifndef Q_OS_WIN
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0664") << 0664;
#endif
}

void tst_settings::saveKeepsPermissions()
{
    QF_SKIP_ON_WINDOWS("keeps the INI file's POSIX permission bits");
#ifndef Q_OS_WIN
    // A save that replaces the file by a new one does not inherit mode and owner from the old one:
    // it has to carry them over itself, which is checked here.
    QFETCH(int, mode);
    writeIni("[%General]\nTarif=240\n");
    const QByteArray name = QFile::encodeName(iniPath());
    // chmod sets the bits exactly, while the mode of a newly created file is narrowed by the
    // umask. The row's value therefore holds in any environment.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    // Run as root on a user's file, the file stays the user's.
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
    frmMain main;
    main.Options()->opt360->click();
    main.SaveSettings();
    struct stat st;
    QCOMPARE(::stat(name.constData(), &st), 0);
    // The mask keeps the permission bits together with the set-id and sticky bits and drops the
    // file type, which st_mode also contains.
    QCOMPARE(int(st.st_mode & 07777), mode);
    if (root) {
        QCOMPARE(int(st.st_uid), 65534);
        QCOMPARE(int(st.st_gid), 65534);
    }
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")), QStringLiteral("360"));
#endif
}

void tst_settings::saveRemovesLeftovers()
{
    QF_SKIP_ON_WINDOWS("removes what halfway saves left beside the INI store's file");
    // What saves killed halfway left beside the store (their new files, check
    // files and the locks Qt took on them) goes with the next save; other
    // files stay.
    writeIni("[%General]\nTarif=240\n");
    const QString folder = QFileInfo(iniPath()).path();
    // The names have a pattern: a dot, the store's file name, two numbers joined by a hyphen, then
    // "new" or "check", and possibly another ending. The process numbers differ, so leftovers of
    // any earlier run count.
    const QStringList leftovers{".QuotaFon.ini.4242-0.new", ".QuotaFon.ini.4242-0.check",
                                ".QuotaFon.ini.4242-1.new.lock", ".QuotaFon.ini.17-3.new.aB12cD",
                                ".QuotaFon.ini.1-0.check.lock"};
    // Near misses that must be kept: another ending, no leading dot, an unrelated name, and "x-0",
    // where the first part is not a number. Removing too much would delete files of the user.
    const QStringList others{".QuotaFon.ini.bak", "QuotaFon.ini.orig", "notes.txt", ".QuotaFon.ini.x-0.new"};
    for (const QString &name : leftovers + others) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    frmMain main;
    main.Options()->lstIgnore->addItems(prefixes(10));
    main.SaveSettings();
    QStringList expected = others;
    expected << QStringLiteral("QuotaFon.ini");
    expected.sort();
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Sorted once more, because the order QDir uses for names need not be that of
    // QStringList::sort, which was applied to the expected names.
    found.sort();
    QCOMPARE(found, expected);
}

void tst_settings::relativeConfigHomeIsIgnored()
{
    QF_SKIP_ON_WINDOWS("finds the INI store's folder through $XDG_CONFIG_HOME");
    // A relative $XDG_CONFIG_HOME counts as unset: the store is in ~/.config,
    // not in a folder below whatever folder the program was started in.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The destructor puts the environment, the current folder and the test's settings root back,
    // also when a check returns early. It is declared after the temporary folder and so runs
    // first, which means the process has left that folder before it is deleted.
    struct Restore
    {
        QByteArray home = qgetenv("HOME");
        QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
        QString folder = QDir::currentPath();
        ~Restore()
        {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", xdg);
            QDir::setCurrent(folder);
            SetSettingsRootForTesting(QfTest::settingsRoot());
        }
    } restore;
    qputenv("HOME", QFile::encodeName(home.path()));
    // With the new home as current folder, a relative "config" would become a folder "config"
    // inside it. The check for that path further down is therefore able to notice the mistake.
    QVERIFY(QDir::setCurrent(home.path()));
    qputenv("XDG_CONFIG_HOME", "config");
    SetSettingsRootForTesting(QString());
    const QString expected = home.path() + QStringLiteral("/.config/QuotaFon/QuotaFon.ini");
    QCOMPARE(SettingsLocation(AppName), expected);
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("240"));
    QVERIFY(QFile::exists(expected));
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/config")));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif")), QStringLiteral("240"));

    // An absolute path is followed, without the addition of ".config". The value written before
    // must not be found here, since it lies in the other store.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/xdg")));
    QCOMPARE(SettingsLocation(AppName), home.path() + QStringLiteral("/xdg/QuotaFon/QuotaFon.ini"));
    QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("none")),
             QStringLiteral("none"));
}

namespace {

// A store written value by value, as the registry is, that refuses one step.
class StepStore : public ValueByValueStore
{
public:
    StoreValues values;
    // Number of the step to refuse, counted from 0. As steps starts at 0 and grows, -1 is never
    // met and nothing is refused.
    int refuseAt = -1;
    int steps = 0;
    QStringList log;
    bool Write(const QString &section, const QString &key, const QString &value) override
    {
        // The counter advances for refused steps too, and the comparison uses its old value: with
        // refuseAt 0 the first call fails. Only that one call is refused, so a caller that carried
        // on afterwards would change values and be noticed.
        if (steps++ == refuseAt)
            return false;
        values.sections[section].insert(key, value);
        log << QStringLiteral("write ") + section + QLatin1Char('/') + key;
        return true;
    }
    bool Remove(const QString &section, const QString &key) override
    {
        if (steps++ == refuseAt)
            return false;
        values.sections[section].remove(key);
        // An emptied section is dropped, so that the result equals a state in which the section
        // never existed. Otherwise the comparison of the section maps would fail over an empty
        // entry.
        if (values.sections[section].isEmpty())
            values.sections.remove(section);
        log << QStringLiteral("remove ") + section + QLatin1Char('/') + key;
        return true;
    }
};

// ShorterThan is "3" in every state built here. It never differs between two of them, so the test
// can notice a save that writes values without need.
StoreValues optionsState(const QString &tarif, const QStringList &list)
{
    StoreValues v;
    v.sections[QStringLiteral("General")].insert(QStringLiteral("Tarif"), tarif);
    v.sections[QStringLiteral("Ignore")].insert(QStringLiteral("ShorterThan"), QStringLiteral("3"));
    for (int k = 0; k < list.size(); ++k)
        v.sections[QStringLiteral("Ignore")].insert(QString::number(k), list[k]);
    return v;
}

// The list as the load reads it: from "0" to the first absent key.
QStringList listIn(const StoreValues &v)
{
    QStringList list;
    const QMap<QString, QString> ignore = v.sections.value(QStringLiteral("Ignore"));
    for (int k = 0; ignore.contains(QString::number(k)); ++k)
        list << ignore.value(QString::number(k));
    return list;
}

} // namespace

void tst_settings::valueByValueChange_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("five, then two") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"x", "y"};
    QTest::newRow("two, then five") << QStringList{"x", "y"} << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("other entries") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"};
    QTest::newRow("shorter by one") << QStringList{"a", "b", "c"} << QStringList{"a", "b"};
    // Only Tarif differs here, so the log may hold nothing about the list, not even its "0".
    QTest::newRow("the same list") << QStringList{"a", "b"} << QStringList{"a", "b"};
    QTest::newRow("none, then three") << QStringList() << QStringList{"a", "b", "c"};
    QTest::newRow("three, then none") << QStringList{"a", "b", "c"} << QStringList();
}

void tst_settings::valueByValueChange()
{
    // The registry's save: only what differs is written, new values before the
    // removal of surplus keys, and a save refused at any step leaves the old
    // list, the new one or none, never a mix, and can be undone.
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const StoreValues from = optionsState(QStringLiteral("240"), before);
    const StoreValues to = optionsState(QStringLiteral("360"), after);
    StepStore whole;
    // whole is the undisturbed run. Its log shows what was touched and in which order, and its
    // steps tell how many refusals to try further down.
    whole.values = from;
    QVERIFY(ApplyValueByValue(whole, from, to));
    QCOMPARE(whole.values.sections, to.sections);
    // Only what differs is touched ("0" of a changing list aside).
    for (const QString &step : whole.log) {
        // A log entry such as "write Ignore/3" is taken apart at the blank and then at the slash,
        // into the section Ignore and the name 3.
        const QString key = step.section(QLatin1Char(' '), 1);
        const QString section = key.section(QLatin1Char('/'), 0, 0), name = key.section(QLatin1Char('/'), 1);
        // A line feed stands for an absent key. No value in the test is a line feed, so a key
        // present on one side only always counts as different.
        const bool differs = from.sections.value(section).value(name, QStringLiteral("\n"))
                          != to.sections.value(section).value(name, QStringLiteral("\n"));
        // "0" may be touched although its value is the same on both sides. While it is gone the
        // list reads as empty, so the other entries can be exchanged without a mixture becoming
        // readable.
        QVERIFY2(differs || (key == QLatin1String("Ignore/0") && before != after), qPrintable(step));
    }
    // The starting values make the comparison hold when a change has no writes or no removals at
    // all: -1 lies before every index, and the size of the log behind every index.
    qsizetype lastWrite = -1, firstRemoval = whole.log.size();
    for (qsizetype i = 0; i < whole.log.size(); ++i) {
        // The key "0" is left out because it may be removed before the other writes and written
        // back afterwards, which is not the removal of a surplus key.
        if (whole.log[i].endsWith(QLatin1String("/0")))
            continue;
        if (whole.log[i].startsWith(QLatin1String("write")))
            lastWrite = i;
        else
            firstRemoval = std::min(firstRemoval, i);
    }
    QVERIFY2(lastWrite < firstRemoval, qPrintable(whole.log.join(QLatin1String(", "))));

    // Repeats the change once for each step and refuses that step. For five, then two, a plain
    // overwriting of "0" would leave x, b, c, d, e after the first write, which is neither list
    // nor empty and would fail here.
    for (int n = 0; n < whole.steps; ++n) {
        StepStore refused;
        refused.values = from;
        refused.refuseAt = n;
        QVERIFY(!ApplyValueByValue(refused, from, to));
        const QStringList list = listIn(refused.values);
        QVERIFY2(list == before || list == after || list.isEmpty(),
                 qPrintable(QStringLiteral("step %1: ").arg(n) + list.join(QLatin1Char(','))));
        StepStore undo;
        undo.values = refused.values;
        // The undo starts from whatever the refused change left and leads back to the old state by
        // the same function. That works only if the function accepts any starting state, including
        // one without "0".
        QVERIFY(ApplyValueByValue(undo, refused.values, from));
        QCOMPARE(undo.values.sections, from.sections);
    }
}

// Supplies the program's entry point for this test class. The moc output is included after it
// because Q_OBJECT stands in a source file, so the generated code needs the class definition
// above.
QF_TEST_MAIN(tst_settings)
#include "tst_settings.moc"
