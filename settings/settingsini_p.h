#pragma once

// The store's values in Qt's INI syntax: the program's own reader and Qt's
// form of writing them.

#include "settingsstore_p.h"

#include <QByteArray>
#include <QByteArrayView>

namespace storedetail {

inline bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The values of an INI file; what cannot be read is passed over.
StoreValues parseIni(QByteArrayView data);

// The file of the values, as Qt's INI format writes them. Throws when it would
// exceed what a store may hold.
QByteArray serialise(const StoreValues &values, const QString &location);

} // namespace storedetail
