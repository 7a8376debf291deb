#pragma once

// The per-user settings store, addressed by application, section and key;
// every value is a text. Linux and others keep it in
// $XDG_CONFIG_HOME/<application>/<application>.ini, Windows in the registry under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>.
// A file there that is not a regular file is never read (every value reads as
// its default) and never written (every write fails). Each write changes the
// file in one step under the store's lock, after what it wrote has been read
// back from the disk; otherwise the old file stays and the write fails. A value
// edited by hand that Qt would read as no text, or with a backslash that Qt
// never writes, is taken literally.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSettings;

inline const QString AppName = QStringLiteral("QuotaFon");

// The stored text, or defaultValue when the application, section or key is absent.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue = QString());
// Stores the text, replacing an older value; fails when the store cannot be
// written, when the disk did not take it, or when another instance holds the
// store's lock for more than a few seconds.
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);
// Removes the value; fails when it is absent.
void RemoveSetting(const QString &application, const QString &section, const QString &key);
// The keys of a section (empty when the section is absent).
QStringList SettingKeys(const QString &application, const QString &section);

// Tests on Windows: the key under HKEY_CURRENT_USER that stands in for "Software",
// so that the store is HKEY_CURRENT_USER\<key>\VB and VBA Program Settings\<application>
// and never the user's own; empty text returns to "Software". No effect elsewhere.
void SetRegistryRootForTesting(const QString &keyUnderCurrentUser);

// The store opened once for many reads, as ReadSetting and SettingKeys: a long
// prefix list reads in one pass. It creates nothing where nothing is stored yet.
class SettingsStore
{
public:
    explicit SettingsStore(const QString &application);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString Read(const QString &section, const QString &key, const QString &defaultValue = QString());
    QStringList Keys(const QString &section);

private:
    std::unique_ptr<QSettings> m_settings;
};

// The values one change writes and removes, as WriteSetting and RemoveSetting.
class SettingsChange
{
public:
    void Write(const QString &section, const QString &key, const QString &value);
    void Remove(const QString &section, const QString &key);
    QStringList Keys(const QString &section);

private:
    friend void ChangeSettings(const QString &, const std::function<void(SettingsChange &)> &);
    explicit SettingsChange(QSettings &settings)
        : m_settings(settings)
    {
    }
    QSettings &m_settings;
};

// One change of the store, made whole or not at all, as each write is; a
// change that cannot be completed leaves the old store and fails.
void ChangeSettings(const QString &application, const std::function<void(SettingsChange &)> &change);
