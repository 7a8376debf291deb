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

class frmMain;
class frmOptions;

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

// Store to options state and allowance, and back; frmMain::LoadSettings and
// frmMain::SaveSettings run these on its options window. The options window's
// own Load calls LoadOptionsState on itself while it is still being created.
// The save is one write of the whole state, the removal of the old list included.
void LoadOptionsState(frmMain &main, frmOptions &options);
void SaveOptionsState(frmMain &main, frmOptions &options);
