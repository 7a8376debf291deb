#pragma once

// The per-user settings store, addressed by application, section and key;
// every value is a text. Linux and others keep it in
// $XDG_CONFIG_HOME/<application>/<application>.ini (a relative $XDG_CONFIG_HOME
// counts as unset: ~/.config), Windows in the registry under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>.
//
// The INI file is read by the program alone, line by line in Qt's INI syntax:
// what can be read is read, and a line that cannot be read is passed over. A
// value edited by hand that Qt would read as no text, or with a backslash that
// Qt never writes, is taken literally. Every change writes the whole file anew
// from the values read and the change, in Qt's INI form, beside the old one and
// under the store's lock, reads it back, and only then puts it in the old file's
// place, with the old file's permissions. A file there that is no regular file
// is never read (every value reads as its default) and never written. A read
// that finds the same bytes as the read or save before reuses their values.
//
// Bounds: a store file holds at most MaxStoreBytes, a line of it at most
// MaxLineBytes; a change that would write more fails. Of a larger file the
// lines that end well within the bound are read (leaving room for the values
// a save adds), a longer line not at all.

#include "vb/error.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

inline const QString AppName = QStringLiteral("QuotaFon");

// What a store may hold.
constexpr qint64 MaxStoreBytes = 2 * 1024 * 1024;
constexpr qsizetype MaxLineBytes = 4096;

// A failed change of the store: why (German, for the user) and where (the
// file's path or the registry key).
class SettingsStoreError : public VbError
{
public:
    SettingsStoreError(const QString &reason, const QString &location);
    QString Reason() const { return m_reason; }
    QString Location() const { return m_location; }

private:
    QString m_reason;
    QString m_location;
};

// Where the store of an application lives: its INI file, or its registry key.
QString SettingsLocation(const QString &application);

// For tests: every store then lives below root, a folder on Linux (in place of
// $XDG_CONFIG_HOME), a registry key on Windows (in place of
// HKEY_CURRENT_USER\Software). An empty root restores the user's place.
void SetSettingsRootForTesting(const QString &root);

// The stored text, or defaultValue when the application, section or key is absent.
QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue = QString());
// Stores the text, replacing an older value; fails (SettingsStoreError) when the
// store cannot be written, when the disk did not take it, or when another
// instance holds the store's lock for more than a few seconds.
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);
// Removes the value; fails when it is absent.
void RemoveSetting(const QString &application, const QString &section, const QString &key);
// The keys of a section (empty when the section is absent).
QStringList SettingKeys(const QString &application, const QString &section);

// The values of one store, by section. The section "" holds the keys outside
// any section (an INI file's [General] written by hand, a registry key's own values).
struct StoreValues
{
    QMap<QString, QMap<QString, QString>> sections;
};

// A store that is written value by value, as the registry is: any step may fail
// and leave the steps before it done.
class ValueByValueStore
{
public:
    virtual ~ValueByValueStore() = default;
    virtual bool Write(const QString &section, const QString &key, const QString &value) = 0;
    virtual bool Remove(const QString &section, const QString &key) = 0;
};

// Takes such a store from `from` to `to`, writing only what differs: new values
// first, surplus keys last. A list ("0", "1", ...) is read from "0" to its first
// absent key, so while a section's list changes it has no "0": a change that
// stops halfway leaves the old list, the new one or none, never a mix of both.
// Returns false at the first step the store refused.
bool ApplyValueByValue(ValueByValueStore &store, const StoreValues &from, const StoreValues &to);

// The store read once for many reads, as ReadSetting and SettingKeys: a long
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
    // What Read gives for the keys "0", "1", "2", ... up to the first absent key.
    QStringList List(const QString &section);

private:
    std::shared_ptr<const StoreValues> m_values;
};

// The values one change writes and removes, as WriteSetting and RemoveSetting.
class SettingsChange
{
public:
    void Write(const QString &section, const QString &key, const QString &value);
    void Remove(const QString &section, const QString &key);
    QStringList Keys(const QString &section);
    // The keys "0", "1", ... get the entries in their order, and every other
    // numbered key of the section goes: the list reads back exactly.
    void WriteList(const QString &section, const QStringList &entries);

private:
    friend void ChangeSettings(const QString &, const std::function<void(SettingsChange &)> &,
                               const std::atomic<bool> *);
    explicit SettingsChange(StoreValues &values)
        : m_values(values)
    {
    }
    StoreValues &m_values;
};

// A change given up on request, before it took effect: the store is as it was.
struct SettingsChangeStopped {};

// One change of the store, made whole or not at all, as each write is; a
// change that cannot be completed leaves the old store and fails. Once `stop`
// is set the change ends at its next step with SettingsChangeStopped, unless
// the new store is already in place.
void ChangeSettings(const QString &application, const std::function<void(SettingsChange &)> &change,
                    const std::atomic<bool> *stop = nullptr);
