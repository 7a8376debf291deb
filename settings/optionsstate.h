#pragma once

// The options state, held by the options window's controls, and the allowance,
// loaded from the settings store and saved to it.

#include <QString>
#include <QStringList>

#include <atomic>

class frmMain;
class frmOptions;

// What a save writes, taken from the controls and the allowance.
struct OptionsSnapshot {
    QStringList entries; // the prefix list, in order
    QString tarif;
    QString port;        // "COM1" ... "COM5"; empty when no port button is set
    QString noEinh, outside, shorter, doppelt, beginIgnore, shorterThan;
};

// Store to options state and allowance, and back; frmMain::LoadSettings and
// frmMain::SaveSettings run these on its options window. The options window's
// own Load calls LoadOptionsState on itself while it is still being created.
// The save is one write of the whole state, the removal of the old list included.
void LoadOptionsState(frmMain &main, frmOptions &options);
// On the windows' thread.
OptionsSnapshot TakeOptionsState(const frmMain &main, const frmOptions &options);
// On any thread; throws SettingsStoreError, or SettingsChangeStopped once
// `stop` is set while the old store still stands.
void StoreOptionsState(const OptionsSnapshot &state, const std::atomic<bool> *stop = nullptr);
