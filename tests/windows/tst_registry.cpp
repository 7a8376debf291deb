// The settings store on Windows: the registry key where the earlier program
// kept its settings, HKEY_CURRENT_USER\Software\VB and VBA Program
// Settings\QuotaFon with the sections General and Ignore, here below the test's
// own key. The values are written and read with the Win32 API, as the earlier
// program wrote them: every value a REG_SZ.

#include "qftest.h"
#include "support/person.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "settings/settingsstore.h"
#include "vb/checkbox.h"
#include "vb/optionbutton.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <windows.h>
#endif

// Two sides meet in these tests: the forms, worked as a person would work them, and the raw
// registry, which the helpers below read and write past the settings code.
// okWritesEveryValueAsText goes from the forms to the registry, readsWhatWasWrittenBefore from the
// registry to the forms, and failedSaveIsReported locks keys between two saves. A slot ending in
// _data fills the rows for the slot of the same name.
class tst_registry : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstStartCreatesNothing();
    void okWritesEveryValueAsText_data();
    void okWritesEveryValueAsText();
    void readsWhatWasWrittenBefore_data();
    void readsWhatWasWrittenBefore();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
};

namespace {

using Values = QMap<QString, QString>;

#ifdef Q_OS_WIN
// The store's key and its parent, below HKEY_CURRENT_USER.
std::wstring programSettingsKey()
{
    return (QfTest::registryRoot() + QStringLiteral("\\VB and VBA Program Settings")).toStdWString();
}

std::wstring sectionKey(const QString &section)
{
    // An empty section names the QuotaFon key itself, "General" the key QuotaFon\General below it.
    // The separator comes with the section, so the empty case ends without a backslash.
    return programSettingsKey() + L"\\QuotaFon" + (section.isEmpty() ? std::wstring() : L"\\" + section.toStdWString());
}

bool keyExists(const std::wstring &key)
{
    HKEY h = nullptr;
    // A failure of any kind counts as no key, so a key that may not be read looks absent as well.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Writes the values as the earlier program did: each a REG_SZ of its text.
void writeBefore(const QString &section, const Values &values)
{
    HKEY h = nullptr;
    // RegCreateKeyExW makes the missing keys along the path too, so no test has to create the
    // parents first.
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, sectionKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                             nullptr),
             LONG(ERROR_SUCCESS));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const std::wstring name = it.key().toStdWString();
        const std::wstring data = it.value().toStdWString();
        // The size is in bytes and takes in the closing null, as REG_SZ asks: "120" is four
        // characters of two bytes, so 8.
        QCOMPARE(RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                                DWORD((data.size() + 1) * sizeof(wchar_t))),
                 LONG(ERROR_SUCCESS));
    }
    RegCloseKey(h);
}

// Every value of a key, by name; a value that is no REG_SZ reads as
// "<type n>", so that a comparison shows it.
Values valuesOf(const QString &section)
{
    Values values;
    HKEY h = nullptr;
    // A key that is missing and a key without values both give an empty map.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sectionKey(section).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return values;
    // The index counts up until the call fails, which it does past the last value. The registry
    // promises no order; the map sorts by name, so comparisons do not depend on it.
    for (DWORD i = 0;; ++i) {
        // A value's name may have up to 16383 characters; one more holds the null.
        wchar_t name[16384];
        DWORD nameLength = DWORD(std::size(name));
        DWORD type = 0;
        DWORD bytes = 0;
        // Without a data buffer this call gives just the name, the type and the size in bytes,
        // from which the buffer below is made.
        if (RegEnumValueW(h, i, name, &nameLength, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            break;
        // One character more than the data needs, set to null, so the text ends even if it was
        // stored without its null. "120" with its null is 8 bytes and gets 5 characters.
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        // The first call replaced the buffer's capacity with the length of the name it found. Left
        // so, the second call would see a buffer too small for the null and fail.
        nameLength = DWORD(std::size(name));
        DWORD size = bytes;
        RegEnumValueW(h, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
        const QString key = QString::fromWCharArray(name, int(nameLength));
        // Reading stops at the first null, so the stored terminator does not become part of the
        // text.
        if (type == REG_SZ)
            values.insert(key, QString::fromWCharArray(data.c_str()));
        else
            values.insert(key, QStringLiteral("<type %1>").arg(type));
    }
    RegCloseKey(h);
    return values;
}

QStringList subkeysOf(const QString &section)
{
    QStringList names;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sectionKey(section).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        // A key's name has at most 255 characters, and one more holds the null.
        wchar_t name[256];
        DWORD length = DWORD(std::size(name));
        if (RegEnumKeyExW(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << QString::fromWCharArray(name, int(length));
    }
    RegCloseKey(h);
    // Sorted, so that a comparison with a written-out list does not hang on the order of
    // enumeration.
    names.sort();
    return names;
}

// A key whose values can be read but not set or removed, by anyone, for as
// long as it lives.
class ReadOnlyKey
{
public:
    // Puts a new access list in place of the key's own and keeps the old one for the destructor. A
    // step that fails early leaves m_made false, and then nothing is put back. The key has to
    // exist already, since it is opened and not created.
    explicit ReadOnlyKey(const QString &section)
        : m_key(sectionKey(section))
    {
        // Just the rights to read and to replace the access list. Windows checks rights when a
        // handle is opened, so this one can still restore the old list after the new one is in
        // force.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, READ_CONTROL | WRITE_DAC, &m_h) != ERROR_SUCCESS)
            return;
        PSECURITY_DESCRIPTOR old = nullptr;
        PACL dacl = nullptr;
        // The access list comes back as a pointer into the descriptor, so the descriptor is the
        // one block that has to be freed.
        if (GetSecurityInfo(m_h, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &old)
            != ERROR_SUCCESS)
            return;
        // The descriptor is copied whole, byte by byte, because the system's block is freed here
        // while the destructor needs the contents later.
        m_old.resize(GetSecurityDescriptorLength(old));
        std::memcpy(m_old.data(), old, m_old.size());
        LocalFree(old);

        // Everyone may read; nobody may write.
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        EXPLICIT_ACCESSW access{};
        // An access list grants nothing it does not name, so leaving out the rights to set values,
        // to create subkeys and to delete is what refuses them. WRITE_DAC stays granted, so the
        // access list itself can still be changed.
        access.grfAccessPermissions = KEY_READ | READ_CONTROL | WRITE_DAC;
        access.grfAccessMode = SET_ACCESS;
        // The entry holds for this key alone and is not handed down to keys below it.
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With TRUSTEE_IS_SID this field carries a pointer to the SID and no name, hence the cast.
        access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
        PACL readOnly = nullptr;
        // No earlier list is passed in, so the new one holds this single entry and keeps none of
        // the key's former rights.
        SetEntriesInAclW(1, &access, nullptr, &readOnly);
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, readOnly, FALSE);
        // Only the access list is named here; the owner and the group in the bare descriptor are
        // not applied.
        m_made = RegSetKeySecurity(m_h, DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
        LocalFree(readOnly);
        FreeSid(everyone);
    }
    ~ReadOnlyKey()
    {
        // The old list goes back before the handle is closed, as the handle carries the right to
        // do it.
        if (m_made)
            RegSetKeySecurity(m_h, DACL_SECURITY_INFORMATION, m_old.data());
        if (m_h)
            RegCloseKey(m_h);
    }
    // A copy would restore the list and close the same handle a second time.
    ReadOnlyKey(const ReadOnlyKey &) = delete;
    ReadOnlyKey &operator=(const ReadOnlyKey &) = delete;

    // Whether the key refuses a value now, tried through a handle opened afresh.
    bool refusesWrites() const
    {
        HKEY h = nullptr;
        // A handle from before the change would keep its old rights, so just a fresh one shows
        // what a save meets. Being refused at opening already counts as a refusal.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
            return true;
        const wchar_t data[] = L"x";
        const LONG set = RegSetValueExW(h, L"tst_registry probe", 0, REG_SZ, reinterpret_cast<const BYTE *>(data),
                                        sizeof data);
        // If the probe did get through, it is taken out again, so that the section holds what it
        // held before.
        if (set == ERROR_SUCCESS)
            RegDeleteValueW(h, L"tst_registry probe");
        RegCloseKey(h);
        return set != ERROR_SUCCESS;
    }
    // Says that the system accepted the new access list, not that it enforces it; refusesWrites
    // tries the latter.
    bool made() const { return m_made; }

private:
    std::wstring m_key;
    HKEY m_h = nullptr;
    QByteArray m_old;
    bool m_made = false;
};
#endif

QStringList listEntries(const frmOptions &o)
{
    QStringList entries;
    for (int i = 0; i < o.lstIgnore->count(); ++i)
        entries << o.lstIgnore->item(i)->text();
    return entries;
}

// Made-up prefixes in a row: prefixes(20) runs from 01900000 to 01900019, prefixes(5, 100) from
// 01900100 to 01900104. The two share no entry, so a mixture of both lists equals neither.
QStringList prefixes(int count, int from = 0)
{
    QStringList list;
    for (int k = from; k < from + count; ++k)
        list << QStringLiteral("0190%1").arg(k, 4, 10, QLatin1Char('0'));
    return list;
}

// The list as the section Ignore holds it, each entry under its place counted from 0: {"0171",
// "0190"} gives 0 = 0171 and 1 = 0190.
Values numbered(const QStringList &list)
{
    Values v;
    for (int k = 0; k < list.size(); ++k)
        v.insert(QString::number(k), list[k]);
    return v;
}

} // namespace

#ifdef Q_OS_WIN
// An empty statement, so the macro takes its semicolon on either platform.
#define QF_ONLY_ON_WINDOWS() static_cast<void>(0)
#else
// QSKIP returns from the test function. The rest of each body stands under Q_OS_WIN as well,
// because the helpers it calls exist only there.
#define QF_ONLY_ON_WINDOWS() QSKIP("the registry store is Windows's; elsewhere the store is an INI file")
#endif

// Qt Test calls a slot of this name before each test function and again before each of its data
// rows, so no row begins with the values of the row before.
void tst_registry::init()
{
    QfTest::ClearSettingsStore();
}

// A start and a look at the options, closed with Cancel, leave no key behind.
void tst_registry::firstStartCreatesNothing()
{
    QF_ONLY_ON_WINDOWS();
#ifdef Q_OS_WIN
    {
        // The inner block ends the form before the key is looked for, so a write at closing would
        // be noticed too.
        frmMain main;
        frmOptions &o = *main.Options();
        main.LoadSettings();
        o.show();
        o.cmdCancel->click();
        QVERIFY(!o.isVisible());
        // Reading is part of the test: a value that is missing gives the default passed in, and
        // asking for it must not create the key.
        QCOMPARE(ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("120")),
                 QStringLiteral("120"));
        QCOMPARE(SettingKeys(AppName, QStringLiteral("Ignore")), QStringList());
    }
    // The parent is checked, not just the QuotaFon key, so an empty key left on the way down would
    // fail as well.
    QVERIFY(!keyExists(programSettingsKey()));
#endif
}

void tst_registry::okWritesEveryValueAsText_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("shorterThan");
    QTest::newRow("two prefixes") << QStringList{"0171", "0190"} << "3";
    QTest::newRow("no list") << QStringList() << "12";
    // Texts a format of Qt's own would read otherwise: stored as they are.
    QTest::newRow("comma, blanks, backslash") << QStringList{"0,5", " 0172 ", "C:\\x"} << "a,b";
    QTest::newRow("leading at sign") << QStringList{"@Invalid()", "@x"} << "@ByteArray(3)";
}

// OK writes the whole state where the earlier program kept it, each value a
// REG_SZ of its text, and nothing else.
void tst_registry::okWritesEveryValueAsText()
{
    QF_ONLY_ON_WINDOWS();
#ifdef Q_OS_WIN
    QFETCH(QStringList, list);
    QFETCH(QString, shorterThan);
    frmMain main;
    frmOptions &o = *main.Options();
    o.show();
    // BeginIgnore and Shorter are not touched here; their "1" further down is the state a first
    // start gives. The 2 for Outside shows that a checkbox's third state is stored as its own
    // number.
    o.opt360->click();
    o.optCom3->SetValue(true);
    o.chkNoEinh->SetValue(0);
    o.chkOutside->SetValue(2);
    o.chkDoppelt->SetValue(0);
    o.txtShorter->setText(shorterThan);
    o.lstIgnore->addItems(list);
    o.cmdOK->click();
    QVERIFY(!o.isVisible());

    QCOMPARE(valuesOf(QStringLiteral("General")),
             (Values{{"Tarif", "360"}, {"PhoneMaster", "COM3"}}));
    Values ignore{{"NoEinh", "0"},   {"Outside", "2"},     {"Shorter", "1"},
                  {"Doppelt", "0"},  {"BeginIgnore", "1"}, {"ShorterThan", shorterThan}};
    // The numbered entries share the section with the named values, so they are merged into one
    // map before the comparison.
    ignore.insert(numbered(list));
    // This applies to the next check alone and to the one data row named. Continue lets the checks
    // after it run, and the row would fail if the comparison suddenly held.
    QEXPECT_FAIL("leading at sign", "Qt's registry form writes a leading @ twice, which the earlier program reads as it is",
                 Continue);
    // The whole map is compared, so a value too many fails just as a missing one does.
    QCOMPARE(valuesOf(QStringLiteral("Ignore")), ignore);
    // Nothing may lie on the QuotaFon key itself; the values belong in its two sections.
    QCOMPARE(valuesOf(QString()), Values());
    QCOMPARE(subkeysOf(QString()), (QStringList{"General", "Ignore"}));

    // And the next start reads it back.
    frmMain next;
    // Building the form is enough to load the store; no call to LoadSettings is needed. The
    // "leading at sign" row has to pass here, as what is written in a form of its own is read back
    // as the same text.
    QCOMPARE(int(next.quotafon), 360);
    QCOMPARE(listEntries(*next.Options()), list);
    QCOMPARE(next.Options()->txtShorter->text(), shorterThan);
#endif
}

void tst_registry::readsWhatWasWrittenBefore_data()
{
    QTest::addColumn<Values>("general");
    QTest::addColumn<Values>("ignore");
    QTest::addColumn<int>("quotafon");
    QTest::addColumn<int>("port");
    QTest::addColumn<QList<int>>("checks"); // Begin, Doppelt, NoEinh, Outside, Shorter
    QTest::addColumn<QString>("shorterThan");
    QTest::addColumn<QStringList>("list");
    const QList<int> allOn{1, 1, 1, 1, 1};
    QTest::newRow("a whole state")
        << Values{{"Tarif", "240"}, {"PhoneMaster", "COM4"}}
        << Values{{"BeginIgnore", "1"}, {"Doppelt", "0"}, {"NoEinh", "2"}, {"Outside", "0"}, {"Shorter", "1"},
                  {"ShorterThan", "5"}, {"0", "0171"}, {"1", " 0172 "}, {"2", "0,5"}}
        << 240 << 4 << QList<int>{1, 0, 2, 0, 1} << "5" << QStringList{"0171", " 0172 ", "0,5"};
    // 500 is none of the fixed tariffs and is still taken as it stands; what is missing falls back
    // to COM1, checked boxes and 3.
    QTest::newRow("an allowance of its own") << Values{{"Tarif", "500"}} << Values() << 500 << 1 << allOn << "3"
                                             << QStringList();
    // Entries are read from 0 upwards until a name is missing, so "d" and "e" behind the gap at 2
    // are not reached.
    QTest::newRow("a gap ends the list") << Values() << Values{{"0", "a"}, {"1", "b"}, {"3", "d"}, {"4", "e"}}
                                         << 120 << 1 << allOn << "3" << QStringList{"a", "b"};
    QTest::newRow("no 0, no list") << Values() << Values{{"1", "b"}, {"2", "c"}} << 120 << 1 << allOn << "3"
                                   << QStringList();
    // The text NoMoreEntries in an entry stops the reading as a missing name does, so "c" is left
    // unread.
    QTest::newRow("NoMoreEntries ends the list") << Values() << Values{{"0", "a"}, {"1", "NoMoreEntries"}, {"2", "c"}}
                                                 << 120 << 1 << allOn << "3" << QStringList{"a"};
    // Each bad value falls back by itself: "viel" to 120, "com3" in small letters to COM1, and
    // "3", "-1", "ja" and an empty text to 1. The valid "0" for Shorter stays.
    QTest::newRow("damaged values give defaults")
        << Values{{"Tarif", "viel"}, {"PhoneMaster", "com3"}}
        << Values{{"BeginIgnore", "ja"}, {"Doppelt", "3"}, {"NoEinh", "-1"}, {"Outside", ""}, {"Shorter", "0"}}
        << 120 << 1 << QList<int>{1, 1, 1, 1, 0} << "3" << QStringList();
    // Not an empty prefix, which would grey every call.
    QTest::newRow("leading at sign") << Values() << Values{{"0", "@Invalid()"}, {"1", "@@x"}, {"ShorterThan", "@x"}}
                                     << 120 << 1 << allOn << "@x" << QStringList{"@Invalid()", "@@x"};
}

// Settings the earlier program left in the registry carry over.
void tst_registry::readsWhatWasWrittenBefore()
{
    QF_ONLY_ON_WINDOWS();
#ifdef Q_OS_WIN
    QFETCH(Values, general);
    QFETCH(Values, ignore);
    QFETCH(int, quotafon);
    QFETCH(int, port);
    QFETCH(QList<int>, checks);
    QFETCH(QString, shorterThan);
    QFETCH(QStringList, list);
    // An empty map writes nothing, so the section's key is not there at all, which is a case of
    // its own for the reader.
    if (!general.isEmpty())
        writeBefore(QStringLiteral("General"), general);
    if (!ignore.isEmpty())
        writeBefore(QStringLiteral("Ignore"), ignore);

    frmMain main;
    frmOptions &o = *main.Options();
    QCOMPARE(int(main.quotafon), quotafon);
    const VbOptionButton *ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    // The ports count from 1, the array from 0: port 4 is ports[3], optCom4.
    QVERIFY(ports[port - 1]->isChecked());
    QCOMPARE((QList<int>{o.chkBegin->Value(), o.chkDoppelt->Value(), o.chkNoEinh->Value(), o.chkOutside->Value(),
                         o.chkShorter->Value()}),
             checks);
    QCOMPARE(o.txtShorter->text(), shorterThan);
    // Placed after the check of txtShorter, whose "@x" has to be read unchanged; the expected
    // failure concerns the list alone.
    QEXPECT_FAIL("leading at sign", "Qt's registry form reads @Invalid() and @@ as forms of its own", Continue);
    QCOMPARE(listEntries(o), list);
#endif
}

// Each row names the sections that refuse the second save. Locking them one at a time gives a
// refusal at the start and one halfway through.
void tst_registry::failedSaveIsReported_data()
{
    QTest::addColumn<QStringList>("readOnly");
    QTest::newRow("the whole store") << QStringList{"General", "Ignore"};
    QTest::newRow("the list's section") << QStringList{"Ignore"};
    QTest::newRow("the first section only") << QStringList{"General"};
}

// A save the registry refuses, wholly or halfway, is reported, the options
// stay open, and the next start reads the old list or the new one, whole.
void tst_registry::failedSaveIsReported()
{
    QF_ONLY_ON_WINDOWS();
#ifdef Q_OS_WIN
    QFETCH(QStringList, readOnly);
    // Stands in for the person at the message boxes and keeps what they said in boxes, so no box
    // waits for an answer.
    QfTest::Person person;
    person.install();
    frmMain main;
    frmOptions &o = *main.Options();
    o.show();
    // The first save has to succeed in full: 240 minutes and twenty prefixes are the old state
    // that the end of the test looks for.
    o.opt240->click();
    o.lstIgnore->addItems(prefixes(20));
    o.cmdOK->click();
    QVERIFY(person.boxes.isEmpty());
    QVERIFY(!o.isVisible());

    o.show();
    o.opt360->click();
    o.lstIgnore->clear();
    // Five entries in place of twenty: a save broken off halfway could leave new entries 0 to 4
    // before old ones from 5 on, which would match neither list.
    o.lstIgnore->addItems(prefixes(5, 100));
    {
        // The locks last until this block ends, after the click and before the next start. They
        // are held by pointer because a ReadOnlyKey can be neither copied nor moved.
        std::vector<std::unique_ptr<ReadOnlyKey>> keys;
        for (const QString &section : readOnly) {
            keys.push_back(std::make_unique<ReadOnlyKey>(section));
            QVERIFY(keys.back()->made());
            // Where the access list is accepted but not enforced, the save would succeed and the
            // test would prove nothing.
            if (!keys.back()->refusesWrites())
                QSKIP("this registry does not enforce a key's security (Wine)");
        }
        o.cmdOK->click();
    }
    // One box for the whole save, also when both sections refuse.
    QCOMPARE(person.boxes.size(), 1);
    // The reason and the key, as for the INI file's faults.
    QCOMPARE(person.boxes[0].prompt,
             QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n\n"
                            "Der Registrierungsschlüssel kann nicht vollständig beschrieben werden.\n\n")
                 + SettingsLocation(AppName));
    QVERIFY(o.isVisible());

    frmMain next;
    const QStringList read = listEntries(*next.Options());
    QVERIFY2(read == prefixes(20) || read == prefixes(5, 100), qPrintable(read.join(QLatin1Char(' '))));
    // A locked list section must still give the old list. With only General locked, either list
    // may be there, as long as it is whole.
    if (readOnly.contains(QStringLiteral("Ignore")))
        QCOMPARE(read, prefixes(20));
    if (readOnly.contains(QStringLiteral("General")))
        QCOMPARE(int(next.quotafon), 240);
#endif
}

// The moc output is included below because the class with Q_OBJECT is declared in this source and
// not in a header.
QF_TEST_MAIN(tst_registry)
#include "tst_registry.moc"
