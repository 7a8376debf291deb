#pragma once

// The per-user settings store, addressed by application, section and key;
// every value is a text. Linux and others keep it in
// $XDG_CONFIG_HOME/<application>/<application>.ini, Windows in the registry under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>.

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

inline const QString AppName = QStringLiteral("QuotaFon");

// The stored text, or defaultValue when the application, section or key is absent.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue = QString());
// Stores the text, replacing an older value; fails when the store cannot be written.
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);
// Removes the value; fails when it is absent.
void RemoveSetting(const QString &application, const QString &section, const QString &key);
// The keys of a section (empty when the section is absent).
QStringList SettingKeys(const QString &application, const QString &section);

// The store of one application opened once for many accesses, as the same
// operations; Sync writes the changes out and fails when it cannot. A store
// opened for reading creates nothing where nothing is stored yet.
class SettingsStore
{
public:
    enum class Access { Read, Write };
    explicit SettingsStore(const QString &application, Access access = Access::Write);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString Read(const QString &section, const QString &key, const QString &defaultValue = QString());
    void Write(const QString &section, const QString &key, const QString &value);
    void Remove(const QString &section, const QString &key);
    QStringList Keys(const QString &section);
    void Sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
