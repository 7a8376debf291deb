#include "settingsstore.h"

#include "frmMain.h"
#include "frmOptions.h"
#include "vbcheckbox.h"
#include "vberror.h"
#include "vboptionbutton.h"
#include "vbtext.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <memory>
#include <optional>

namespace {

enum class Access { Read, Write };

std::unique_ptr<QSettings> openStore(const QString &application, Access access = Access::Write)
{
#ifdef Q_OS_WIN
    // The classic per-user place of an application's sections: a tariff and
    // rules stored there carry over.
    const QString place = QStringLiteral("VB and VBA Program Settings\\") + application;
    std::unique_ptr<QSettings> s;
    if (access == Access::Read) {
        // Qt opens the key a store is made on for writing and so creates it; a
        // read goes through "Software", which always exists, and opens the keys
        // below it for reading only, so a first start leaves no trace.
        s = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
        s->beginGroup(QString(place).replace(QLatin1Char('\\'), QLatin1Char('/')));
    } else {
        s = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + place,
                                        QSettings::NativeFormat);
    }
#else
    Q_UNUSED(access);
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application, application);
#endif
    // The user's own store only: no system-wide values mixed in.
    s->setFallbacksEnabled(false);
    return s;
}

#ifndef Q_OS_WIN
// Qt writes the section "General" as [%General] and reads a plain [General]
// as keys outside any section. A store written by hand with [General] is read
// as the user meant it; the program's own writes go to [%General].
bool isGeneral(const QString &section)
{
    return section == QLatin1String("General");
}

// The text after "key=" in the INI file, for a value that Qt split into a
// list at its commas. Values with quotes or escapes are left to Qt.
std::optional<QString> rawIniValue(const QString &fileName, const QString &iniSection, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray wantedSection = iniSection.toUtf8();
    const QByteArray wantedKey = key.toUtf8();
    bool inSection = iniSection == QLatin1String("General"); // keys before any header are top-level
    std::optional<QByteArray> found;
    for (const QByteArray &rawLine : file.readAll().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            inSection = end > 0 && line.mid(1, end - 1).trimmed() == wantedSection;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inSection || eq < 0 || line.left(eq).trimmed() != wantedKey)
            continue;
        found = line.mid(eq + 1).trimmed();
    }
    if (!found || found->contains('"') || found->contains('\\'))
        return std::nullopt;
    return QString::fromUtf8(*found);
}
#endif

QString textOf(const QSettings &s, const QString &iniSection, const QString &key, const QVariant &v)
{
    // Only an INI file written by hand holds a list: an unquoted value with a comma.
    if (v.typeId() == QMetaType::QStringList) {
#ifndef Q_OS_WIN
        if (const auto raw = rawIniValue(s.fileName(), iniSection, key))
            return *raw;
#else
        Q_UNUSED(s);
        Q_UNUSED(iniSection);
        Q_UNUSED(key);
#endif
        return v.toStringList().join(QLatin1Char(','));
    }
    return v.toString();
}

void syncOrFail(QSettings &s)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        throw VbError("the settings store cannot be written");
}

// The operations on an open store; the public ones open it for one access.
QString readIn(QSettings &s, const QString &section, const QString &key, const QString &defaultValue)
{
    s.beginGroup(section);
    const bool found = s.contains(key);
#ifdef Q_OS_WIN
    const QString iniSection = section;
#else
    const QString iniSection = isGeneral(section) ? QStringLiteral("%General") : section;
#endif
    const QString text = found ? textOf(s, iniSection, key, s.value(key)) : QString();
    s.endGroup();
    if (found)
        return text;
#ifndef Q_OS_WIN
    if (isGeneral(section) && s.contains(key))
        return textOf(s, QStringLiteral("General"), key, s.value(key));
#endif
    return defaultValue;
}

void writeIn(QSettings &s, const QString &section, const QString &key, const QString &value)
{
    s.beginGroup(section);
    s.setValue(key, value.isNull() ? QStringLiteral("") : value);
    s.endGroup();
#ifndef Q_OS_WIN
    // A hand-written copy under [General] would only confuse whoever reads the file next.
    if (isGeneral(section) && s.contains(key))
        s.remove(key);
#endif
}

void removeIn(QSettings &s, const QString &section, const QString &key)
{
    bool found = false;
    s.beginGroup(section);
    if (s.contains(key)) {
        s.remove(key);
        found = true;
    }
    s.endGroup();
#ifndef Q_OS_WIN
    if (isGeneral(section) && s.contains(key)) {
        s.remove(key);
        found = true;
    }
#endif
    if (!found)
        throw VbError("settings value not found");
}

QStringList keysIn(QSettings &s, const QString &section)
{
    s.beginGroup(section);
    QStringList keys = s.childKeys();
    s.endGroup();
#ifndef Q_OS_WIN
    if (isGeneral(section)) {
        for (const QString &k : s.childKeys())
            if (!keys.contains(k))
                keys.append(k);
    }
#endif
    return keys;
}

} // namespace

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    return readIn(*openStore(application, Access::Read), section, key, defaultValue);
}

void WriteSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    auto s = openStore(application);
    writeIn(*s, section, key, value);
    syncOrFail(*s);
}

void RemoveSetting(const QString &application, const QString &section, const QString &key)
{
    auto s = openStore(application);
    removeIn(*s, section, key);
    syncOrFail(*s);
}

QStringList SettingKeys(const QString &application, const QString &section)
{
    return keysIn(*openStore(application, Access::Read), section);
}

namespace {

const QString General = QStringLiteral("General");
const QString Ignore = QStringLiteral("Ignore");

// A damaged or hand-edited text gives the key's default rather than stopping the start.
qint16 readTarif(QSettings &store)
{
    try {
        return TextToInt16(readIn(store, General, QStringLiteral("Tarif"), QStringLiteral("120")));
    } catch (const VbError &) {
        return 120;
    }
}

int readCheckValue(QSettings &store, const QString &key)
{
    try {
        const qint16 v = TextToInt16(readIn(store, Ignore, key, QStringLiteral("1")));
        if (v >= 0 && v <= 2)
            return v;
    } catch (const VbError &) {
    }
    return 1;
}

// A key of the prefix list: an entry's position in plain decimal.
bool isListKey(const QString &key)
{
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void LoadOptionsState(frmMain &main, frmOptions &o)
{
    // One open store for the whole load: a long prefix list reads in one pass.
    auto store = openStore(AppName, Access::Read);

    main.quotafon = readTarif(*store);

    // Selecting an option and setting the text run their steps, which take the
    // same number again.
    const qint16 tarif = main.quotafon;
    if (tarif == 120) {
        o.opt120->SetValue(true);
    } else if (tarif == 240) {
        o.opt240->SetValue(true);
    } else if (tarif == 360) {
        o.opt360->SetValue(true);
    } else {
        o.optBenDef->SetValue(true);
        o.txtQuotafon->setText(Int16ToText(tarif));
    }

    VbOptionButton *const ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    for (int n = 1; n <= 5; ++n) {
        if (readIn(*store, General, QStringLiteral("PhoneMaster"), QStringLiteral("COM1"))
            == QStringLiteral("COM") + QString::number(n))
            ports[n - 1]->SetValue(true);
    }

    o.chkBegin->SetValue(readCheckValue(*store, QStringLiteral("BeginIgnore")));
    if (o.chkBegin->Value() == 0)
        o.lstIgnore->setEnabled(false);
    o.chkDoppelt->SetValue(readCheckValue(*store, QStringLiteral("Doppelt")));
    o.chkNoEinh->SetValue(readCheckValue(*store, QStringLiteral("NoEinh")));
    o.chkOutside->SetValue(readCheckValue(*store, QStringLiteral("Outside")));
    o.chkShorter->SetValue(readCheckValue(*store, QStringLiteral("Shorter")));

    o.txtShorter->setText(readIn(*store, Ignore, QStringLiteral("ShorterThan"), QStringLiteral("3")));

    o.lstIgnore->clear();
    const QString end = QStringLiteral("NoMoreEntries");
    for (int k = 0;; ++k) {
        const QString entry = readIn(*store, Ignore, QString::number(k), end);
        if (entry == end)
            break;
        o.lstIgnore->addItem(entry);
    }
}

void SaveOptionsState(frmMain &main, frmOptions &o)
{
    WriteSetting(AppName, General, QStringLiteral("Tarif"), Int16ToText(main.quotafon));

    const VbOptionButton *const ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    for (int n = 1; n <= 5; ++n) {
        if (ports[n - 1]->Value())
            WriteSetting(AppName, General, QStringLiteral("PhoneMaster"), QStringLiteral("COM") + QString::number(n));
    }

    WriteSetting(AppName, Ignore, QStringLiteral("NoEinh"), QString::number(o.chkNoEinh->Value()));
    WriteSetting(AppName, Ignore, QStringLiteral("Outside"), QString::number(o.chkOutside->Value()));
    WriteSetting(AppName, Ignore, QStringLiteral("Shorter"), QString::number(o.chkShorter->Value()));
    WriteSetting(AppName, Ignore, QStringLiteral("Doppelt"), QString::number(o.chkDoppelt->Value()));
    WriteSetting(AppName, Ignore, QStringLiteral("BeginIgnore"), QString::number(o.chkBegin->Value()));
    WriteSetting(AppName, Ignore, QStringLiteral("ShorterThan"), o.txtShorter->text());

    // From here on a failing step is passed over. Every numbered key goes, so
    // that a list of any length reads back exactly; the list is written to the
    // store in one go.
    SkipOnError([&] {
        auto store = openStore(AppName);
        for (const QString &key : keysIn(*store, Ignore)) {
            if (isListKey(key))
                SkipOnError([&] { removeIn(*store, Ignore, key); });
        }
        for (int k = 0; k < o.lstIgnore->count(); ++k)
            SkipOnError([&] { writeIn(*store, Ignore, QString::number(k), o.lstIgnore->item(k)->text()); });
        syncOrFail(*store);
    });
}

void frmMain::LoadSettings()
{
    LoadOptionsState(*this, *Options());
}

void frmMain::SaveSettings()
{
    SaveOptionsState(*this, *Options());
}
