#pragma once

// What the parts of the settings store share: the values' rules, and the back
// end each platform keeps its store in (the INI file, or the registry on
// Windows), which the store's functions read and change whole.

#include "settings/settingsstore.h"

#include <QString>

#include <functional>
#include <memory>

namespace storedetail {

// The root SetSettingsRootForTesting set, or empty for the user's place.
QString &testRoot();

inline const QString General = QStringLiteral("General");

// A key of a numbered list: an entry's position in plain decimal.
bool isListKey(const QString &key);

// The keys "0" to "count - 1" in the order of the section's map (as texts
// compare), so that each is put at the map's end.
void listKeysInOrder(qsizetype count, qsizetype number, const std::function<void(qsizetype)> &take);

// The back end. Where the store of an application lives.
QString locationOf(const QString &application);
// Its values; none when they cannot be read at all.
std::shared_ptr<const StoreValues> readStore(const QString &application);
// One change of the store, whole or not at all; throws SettingsStoreError, or
// SettingsChangeStopped when `stop` was set before the new store took effect.
void changeStore(const QString &application, const std::function<void(StoreValues &)> &change,
                 const std::atomic<bool> *stop = nullptr);
// Throws SettingsChangeStopped once `stop` is set.
inline void stopIfAsked(const std::atomic<bool> *stop)
{
    if (stop && stop->load())
        throw SettingsChangeStopped{};
}

} // namespace storedetail
