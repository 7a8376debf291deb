#include "settings/settingsstore.h"

#include "vb/error.h"

#include <QFile>
#include <QSettings>

#include <memory>
#include <optional>

namespace {

using Access = SettingsStore::Access;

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

SettingsStore::SettingsStore(const QString &application, Access access)
    : m_settings(openStore(application, access))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Read(const QString &section, const QString &key, const QString &defaultValue)
{
    return readIn(*m_settings, section, key, defaultValue);
}

void SettingsStore::Write(const QString &section, const QString &key, const QString &value)
{
    writeIn(*m_settings, section, key, value);
}

void SettingsStore::Remove(const QString &section, const QString &key)
{
    removeIn(*m_settings, section, key);
}

QStringList SettingsStore::Keys(const QString &section)
{
    return keysIn(*m_settings, section);
}

void SettingsStore::Sync()
{
    syncOrFail(*m_settings);
}
